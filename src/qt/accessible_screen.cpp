/*
 * Presents the calculator's character screen to assistive technology as one multi-line text. Each
 * row of cells is followed by a "\n", so an offset and a cell convert into each other by
 * arithmetic on a row length of columns + 1. The free functions do that arithmetic on values
 * passed in; the class methods take a new view of the calculator on each call and hand its sizes
 * and cells to them. Install registers the factory through which Qt creates the interface, so it
 * has to run before Qt looks for one.
 */
#include "qt/accessible_screen.h"

#include <QLatin1String>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cstddef>

#include "interpreter/calculator.h"
#include "interpreter/calculator_view.h"
#include "qt/qt_calc_window.h"
#include "state/utf8.h"

namespace kalvoro {
namespace {

// Null for another class, or for a failed cast, leaves the object to Qt's other factories.
QAccessibleInterface* CreateScreen(const QString& className, QObject* object) {
  if (className != QLatin1String(QtCalcWindow::staticMetaObject.className())) return nullptr;
  auto* window = qobject_cast<QtCalcWindow*>(object);
  return window ? new AccessibleScreen(window) : nullptr;
}

}  // namespace

// Gives exactly one character for one cell, whatever the code, because the offsets are computed
// from the columns and not from the text.
QChar ScreenCharacter(std::int16_t code) {
  // The cast keeps the sixteen bits: a cell of -1 becomes the unit 0xFFFF.
  const auto unit = static_cast<char16_t>(code);
  if (IsControlCode(unit)) return QChar(u' ');
  // Alone a surrogate cannot cross D-Bus, and a pair would make two cells one character.
  if (QChar::isSurrogate(unit)) return QChar(QChar::ReplacementCharacter);
  return QChar(unit);
}

// The last row counts its line end too: 10 columns and 4 rows give 44.
int ScreenTextLength(int columns, int rows) {
  return rows * (columns + 1);
}

// Cells are counted row by row without line ends, so one is added for each row above: cell 25 in
// 10 columns is row 2, column 5, at offset 2 * 11 + 5 = 27. Zero columns would divide by zero and
// give 0 instead.
int ScreenCaretOffset(int locate, int columns) {
  return columns > 0 ? locate / columns * (columns + 1) + locate % columns : 0;
}

// The range is not checked here: text() clamps it first. With 10 columns, offset 10 is the line
// end of row 0 and offset 11 is cell 10.
QString ScreenText(std::span<const std::int16_t> cells, int columns, int start, int end) {
  QString text;
  text.reserve(std::max(0, end - start));
  for (int offset = start; offset < end; ++offset) {
    const int row = offset / (columns + 1);
    const int column = offset % (columns + 1);
    text += column == columns
                ? QChar(u'\n')
                : ScreenCharacter(cells[static_cast<std::size_t>(row) * columns + column]);
  }
  return text;
}

AccessibleScreen::AccessibleScreen(QtCalcWindow* window)
    : QAccessibleWidget(window, QAccessible::Terminal) {}

// The static's initialiser runs once, so further calls do not register the factory again.
void AccessibleScreen::Install() {
  static const bool installed = [] {
    QAccessible::installFactory(&CreateScreen);
    return true;
  }();
  (void)installed;
}

CalculatorView AccessibleScreen::View() const {
  return static_cast<QtCalcWindow*>(widget())->GetCalculator().View();
}

// The cast moves the pointer to the text interface's own part of the object, which a void* could
// not do later.
void* AccessibleScreen::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State AccessibleScreen::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.multiLine = true;
  return state;
}

// Reports an empty range, which stands for no selection.
void AccessibleScreen::selection(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = 0;
}

int AccessibleScreen::cursorPosition() const {
  const CalculatorView view = View();
  return ScreenCaretOffset(view.Locate(), view.Columns());
}

int AccessibleScreen::characterCount() const {
  const CalculatorView view = View();
  return ScreenTextLength(view.Columns(), view.Rows());
}

// Takes a reversed or outlying range: the end is clamped against the clamped start, so (-5, 3)
// reads as (0, 3) and (5, 2) is empty.
QString AccessibleScreen::text(int startOffset, int endOffset) const {
  const CalculatorView view = View();
  const int length = ScreenTextLength(view.Columns(), view.Rows());
  const int start = std::clamp(startOffset, 0, length);
  const int end = std::clamp(endOffset, start, length);
  return ScreenText(view.Cells(), view.Columns(), start, end);
}

// Outside the text both offsets are -1 and the string is empty, which lets the callers pass offset
// - 1 or offset + 1 unchecked.
QString AccessibleScreen::CharacterAt(int offset, int* startOffset, int* endOffset) const {
  if (offset < 0 || offset >= characterCount()) {
    *startOffset = -1;
    *endOffset = -1;
    return {};
  }
  *startOffset = offset;
  *endOffset = offset + 1;
  return text(offset, offset + 1);
}

// The base class finds characters as graphemes, which would join a combining mark to the cell
// before it.
QString AccessibleScreen::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
  if (boundaryType != QAccessible::CharBoundary) {
    return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
  }
  // -1 is the end of the text.
  if (offset == -1) offset = characterCount();
  return CharacterAt(offset - 1, startOffset, endOffset);
}

QString AccessibleScreen::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const {
  if (boundaryType != QAccessible::CharBoundary) {
    return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
  }
  // Nothing follows the end, so -1 leads to the empty answer.
  if (offset == -1) offset = characterCount();
  return CharacterAt(offset + 1, startOffset, endOffset);
}

QString AccessibleScreen::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                       int* startOffset, int* endOffset) const {
  if (boundaryType != QAccessible::CharBoundary) {
    return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
  }
  return CharacterAt(offset, startOffset, endOffset);
}

// A line end gets a cell-sized rectangle just right of its row.
QRect AccessibleScreen::characterRect(int offset) const {
  const CalculatorView view = View();
  const int columns = view.Columns();
  if (offset < 0 || offset >= ScreenTextLength(columns, view.Rows())) return {};
  const QSize cell(view.CellWidth(), view.CellHeight());
  const QPoint topLeft(offset % (columns + 1) * cell.width(),
                       offset / (columns + 1) * cell.height());
  return {widget()->mapToGlobal(topLeft), cell};
}

int AccessibleScreen::offsetAtPoint(const QPoint& point) const {
  const CalculatorView view = View();
  if (view.CellWidth() <= 0 || view.CellHeight() <= 0) return -1;
  const QPoint local = widget()->mapFromGlobal(point);
  // Division rounds towards zero, so a point slightly left of or above the window would otherwise
  // count as the first column or row.
  if (local.x() < 0 || local.y() < 0) return -1;
  const int row = local.y() / view.CellHeight();
  if (row >= view.Rows()) return -1;
  // Right of a row is its "\n".
  const int column = std::min(local.x() / view.CellWidth(), view.Columns());
  return row * (view.Columns() + 1) + column;
}

// No text attributes are reported, whatever the offset: the run is empty.
QString AccessibleScreen::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = offset;
  *endOffset = offset;
  return {};
}

}  // namespace kalvoro
