// The character screen as assistive technology reads it. The calculator window's accessible
// object is a terminal whose text is the grid, one character a cell, each row followed by "\n":
// the cell (column, row) is the offset row * (columns + 1) + column, and the caret is the cursor
// cell. What changed is told by ScreenAnnouncer.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QChar>
#include <QString>

#include <cstdint>
#include <span>

namespace kalvoro {

class CalculatorView;
class QtCalcWindow;

// How a cell's code reads: a control code (the line-end marker among them) as a space, and half
// of a surrogate pair as U+FFFD, so that every cell stays one character on its way to a reader.
QChar ScreenCharacter(std::int16_t code);
// The text of the offsets [start, end) of a grid of `columns` columns.
QString ScreenText(std::span<const std::int16_t> cells, int columns, int start, int end);
// The offsets of a grid: each row's cells, then its "\n".
int ScreenTextLength(int columns, int rows);
// The offset of the cell the cursor is on, `locate` cells from the grid's start.
int ScreenCaretOffset(int locate, int columns);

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

}  // namespace kalvoro
