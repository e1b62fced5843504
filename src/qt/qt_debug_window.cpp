#include "qt/qt_debug_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <cmath>
#include <string>

namespace kalvoro {

// The window itself, which remembers whether anything ever showed it and brings its boxes up
// to date when shown.
class QtDebugWindow::Form : public QWidget {
 public:
  explicit Form(QtDebugWindow& owner) : owner_(owner) {}

  bool everShown = false;

 protected:
  void showEvent(QShowEvent* event) override {
    everShown = true;
    owner_.Refresh();
    owner_.FillText1();
    QWidget::showEvent(event);
  }

 private:
  QtDebugWindow& owner_;
};

namespace {

struct TwipsRect {
  int left;
  int top;
  int width;
  int height;
};

}  // namespace

QtDebugWindow::QtDebugWindow(double logicalDpi)
    : twipsPerPixel_(1440.0 / (logicalDpi > 0 ? logicalDpi : 96.0)) {
  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(0);
  QObject::connect(&refreshTimer_, &QTimer::timeout, [this] { Refresh(); });
}

QtDebugWindow::~QtDebugWindow() = default;

void QtDebugWindow::Build() {
  if (window_) return;
  const auto pixels = [this](int twips) {
    return static_cast<int>(std::lround(twips / twipsPerPixel_));
  };
  const auto place = [&](QWidget* control, TwipsRect r) {
    control->setGeometry(pixels(r.left), pixels(r.top), pixels(r.width), pixels(r.height));
  };

  window_ = std::make_unique<Form>(*this);
  // A fixed dialog without minimise and maximise buttons, kept out of the task bar.
  window_->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint);
  window_->setWindowTitle(QStringLiteral("デバッグウィンドウ"));
  window_->setFixedSize(pixels(5580), pixels(7560));
  window_->move(pixels(5940), pixels(2250));

  const auto label = [&](const QString& text, TwipsRect r) {
    auto* control = new QLabel(text, window_.get());
    place(control, r);
    return control;
  };
  // The labels start with what the core holds, their design-time texts until it first writes.
  const auto text = [this](const std::u16string& (watch::*read)() const, const char16_t* first) {
    return contents_ ? QString::fromStdU16String((contents_->*read)()) : QString::fromUtf16(first);
  };
  label(QStringLiteral("locateの値"), {120, 240, 825, 180});
  labels_[Index(DebugControl::LabLocate)] =
      label(text(&watch::LabLocate, u"labLocate"), {1200, 240, 735, 180});
  label(QStringLiteral("bWidth"), {120, 600, 510, 180});
  labels_[Index(DebugControl::TxtbWidth)] =
      label(text(&watch::TxtbWidth, u"Label4"), {960, 600, 495, 180});
  label(QStringLiteral("bHeight"), {120, 840, 585, 180});
  labels_[Index(DebugControl::TxtbHeight)] =
      label(text(&watch::TxtbHeight, u"Label4"), {960, 840, 495, 180});
  dirty_.fill(false);

  text1_ = new QPlainTextEdit(window_.get());
  text1_->setReadOnly(true);
  place(text1_, {0, 1200, 5535, 5655});
  command1_ = new QPushButton(QStringLiteral("Command1"), window_.get());
  command1_->setEnabled(false);  // nothing enables it
  place(command1_, {0, 6960, 975, 495});
  QObject::connect(command1_, &QPushButton::clicked, [this] {
    if (command1Handler_) command1Handler_();
  });
  text2_ = new QLineEdit(QStringLiteral("Text2"), window_.get());
  place(text2_, {1200, 7080, 1335, 375});
}

void QtDebugWindow::ControlChanged(DebugControl control) {
  if (control == DebugControl::Text1) {
    text1Dirty_ = true;
    return;
  }
  // Labels not yet built take their texts when they are.
  if (!window_) return;
  dirty_[Index(control)] = true;
  // One refresh after the current event, whatever the number of writes: a full redraw writes
  // labLocate once per cell.
  if (!refreshPending_) {
    refreshPending_ = true;
    refreshTimer_.start();
  }
}

void QtDebugWindow::Refresh() {
  refreshTimer_.stop();
  refreshPending_ = false;
  if (!window_ || !contents_) {
    dirty_.fill(false);
    return;
  }
  const std::array<const std::u16string*, kLabels> texts = {
      &contents_->LabLocate(), &contents_->TxtbWidth(), &contents_->TxtbHeight()};
  for (std::size_t i = 0; i < kLabels; ++i) {
    if (!dirty_[i]) continue;
    dirty_[i] = false;
    const QString text = QString::fromStdU16String(*texts[i]);
    if (labels_[i]->text() == text) continue;
    labels_[i]->setText(text);
    labels_[i]->adjustSize();  // the labels size themselves to their text
    ++labelUpdates_;
  }
}

QString QtDebugWindow::Text1PlainText() const {
  if (!contents_) return QString();
  return QString::fromStdU16String(contents_->Text1PlainText());
}

void QtDebugWindow::FillText1() {
  Build();
  if (!text1Dirty_) return;
  text1Dirty_ = false;
  // The trace's lines end in CR LF; the box keeps lines of its own.
  QString text = Text1PlainText();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text1_->setPlainText(text);
}

bool QtDebugWindow::EverShown() const {
  return window_ && window_->everShown;
}

void QtDebugWindow::Hide() {
  if (window_) window_->hide();
}

QWidget* QtDebugWindow::Window() {
  Build();
  return window_.get();
}

QLabel* QtDebugWindow::Label(DebugControl control) {
  Build();
  return labels_[Index(control)];
}

QPlainTextEdit* QtDebugWindow::Text1() {
  Build();
  return text1_;
}

QPushButton* QtDebugWindow::Command1() {
  Build();
  return command1_;
}

}  // namespace kalvoro
