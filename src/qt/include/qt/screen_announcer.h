// Tells assistive technology what the screen's text, caret and name became since it was last
// told. While nobody listens it keeps nothing and compares nothing; when someone starts to, the
// screen as it is then is what they read first.
#pragma once

#include <QAccessible>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

class QWidget;

namespace kalvoro {

class Calculator;

class ScreenAnnouncer : public QAccessible::ActivationObserver {
 public:
  ScreenAnnouncer(QWidget& window, const Calculator& calculator);
  ~ScreenAnnouncer() override;
  ScreenAnnouncer(const ScreenAnnouncer&) = delete;
  ScreenAnnouncer& operator=(const ScreenAnnouncer&) = delete;

  // The rows moved up; a scroll is told as the top rows removed and new rows added, so that a
  // reader hears only the new rows. More than the grid's rows is all of them.
  void RowsMovedUp(int rows) {
    if (known_) rowsMovedUp_ = std::min(rowsMovedUp_ + rows, rows_);
  }
  // Sends events for whatever changed since the last call.
  void Announce();
  // Takes the screen as it is now as what a reader has heard, without asking whether anyone
  // listens: asking makes Qt connect to the accessibility bus, which a window that is not up yet
  // need not wait for. Announce() then tells only what changes from here on.
  void TakeFirstScreen();
  void accessibilityActiveChanged(bool active) override;

  // Assistive technology listens while QAccessible::isActive() and hears what
  // QAccessible::updateAccessibility() is given. Only a platform's own bridge makes Qt active, so
  // a test on the offscreen platform stands in for both; null pointers put Qt back.
  static void SetAssistiveTechnologyForTesting(bool (*listening)(),
                                               void (*receive)(QAccessibleEvent*));

 private:
  // What a reader is told about: the grid's cells, the caret's offset and the window's name.
  struct Screen {
    std::span<const std::int16_t> cells;
    int columns;
    int rows;
    int caret;
    QString name;
  };
  Screen Current() const;
  void Remember(const Screen& screen);
  void Forget();
  void Update(int offset, const QString& before, const QString& after);
  // Events for the cells that differ between `before` and `after`, both of whole rows starting
  // at offset 0.
  void UpdateChangedRows(std::span<const std::int16_t> before, std::span<const std::int16_t> after);

  QWidget& window_;
  const Calculator& calculator_;
  bool known_ = false;
  int rowsMovedUp_ = 0;
  int columns_ = 0;
  int rows_ = 0;
  std::vector<std::int16_t> cells_;
  int caret_ = 0;
  QString name_;
};

}  // namespace kalvoro
