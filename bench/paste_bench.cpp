// A paste of 10,000 statements into the real window, on the offscreen platform: how long it
// takes, and the longest time the window went without handling an event meanwhile (painting,
// the blink and a close wait at most that long).
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QString>

#include <algorithm>
#include <cstdio>

#include "qt/qt_calc_window.h"

namespace {

constexpr int kStatements = 10000;

// Notes when each event starts to be handled, and the longest gap between two.
class EventGaps : public QObject {
 public:
  bool eventFilter(QObject*, QEvent*) override {
    const qint64 now = clock_.nsecsElapsed();
    if (last_ >= 0) longest_ = std::max(longest_, now - last_);
    last_ = now;
    ++events_;
    return false;
  }
  void Start() {
    clock_.start();
    last_ = -1;
    longest_ = 0;
    events_ = 0;
  }
  double LongestMs() const { return static_cast<double>(longest_) / 1e6; }
  long Events() const { return events_; }

 private:
  QElapsedTimer clock_;
  qint64 last_ = -1;
  qint64 longest_ = 0;
  long events_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  kalvoro::QtCalcWindow window;
  window.show();
  QCoreApplication::processEvents();

  // Assignments and expressions in turn, each printing a row, so the screen scrolls throughout.
  QString text;
  for (int i = 0; i < kStatements; ++i)
    text += i % 2 == 0 ? QStringLiteral("x=x+(2*3-1)/4\n") : QStringLiteral("sin(x)*&hff+ans\n");

  EventGaps gaps;
  application.installEventFilter(&gaps);
  QElapsedTimer total;
  gaps.Start();
  total.start();
  window.Paste(text);
  while (window.Pasting())
    QCoreApplication::processEvents();
  const double ms = static_cast<double>(total.nsecsElapsed()) / 1e6;
  application.removeEventFilter(&gaps);

  std::printf("paste of %d statements (%lld keys): %.1f ms, %.0f keys a millisecond\n", kStatements,
              static_cast<long long>(text.size()), ms, static_cast<double>(text.size()) / ms);
  std::printf("longest time between two handled events during it: %.2f ms (%ld events)\n",
              gaps.LongestMs(), gaps.Events());
  return 0;
}
