// The character screen as assistive technology reads it. The calculator window's accessible
// object is a terminal whose text is the grid, one character a cell, each row followed by "\n":
// the cell (column, row) is the offset row * (columns + 1) + column, and the caret is the cursor
// cell. While assistive technology listens, the window tells it after every event what changed.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QChar>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

class QWidget;

namespace kalvoro {

class Calculator;
class CalculatorView;
class QtCalcWindow;

// How a cell's code reads: a control code (the line-end marker among them) as a space, and half
// of a surrogate pair as U+FFFD, so that every cell stays one character on its way to a reader.
QChar ScreenCharacter(std::int16_t code);
// The text of the offsets [start, end) of a grid of `columns` columns.
QString ScreenText(std::span<const std::int16_t> cells, int columns, int start, int end);

class AccessibleScreen : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit AccessibleScreen(QtCalcWindow* window);

  // Makes every calculator window's accessible object an AccessibleScreen; once a process, before
  // the first window is asked for its accessible object.
  static void Install();

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;

  // There is never a selection.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}

  int cursorPosition() const override;
  // The caret is the calculator's cursor, which moves only by keys: this does nothing.
  void setCursorPosition(int) override {}

  using QAccessibleWidget::text;
  QString text(int startOffset, int endOffset) const override;
  // Characters are cells; words, lines and the rest are found in the text.
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;

  // In screen coordinates. A row's "\n" lies just right of its last cell.
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;

  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

 private:
  CalculatorView View() const;
  QString CharacterAt(int offset, int* startOffset, int* endOffset) const;
};

// Tells assistive technology what the screen's text, caret and name became since it was last
// told. While nobody listens it keeps nothing and compares nothing; when someone starts to, the
// screen as it is then is what they read first.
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
