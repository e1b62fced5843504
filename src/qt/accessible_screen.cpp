/*
 * Presents the calculator's character grid to assistive technology as one multi-line text and
 * reports what changes in it. Offsets count each row's cells plus one newline, and queries and
 * events share that mapping. AccessibleScreen answers queries from the live board, while
 * ScreenAnnouncer compares the present screen with its copy of the last one and sends removal,
 * update, insertion, caret and name events. The announcer drops its copy when it finds nothing
 * listening, and the next screen it takes is stored without events.
 */
#include "qt/accessible_screen.h"

#include <QLatin1String>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "interpreter/calculator.h"
#include "interpreter/calculator_view.h"
#include "qt/qt_calc_window.h"
#include "state/utf8.h"

namespace kalvoro {
namespace {

// Offsets of a grid: each row's cells, then its "\n".
int TextLength(int columns, int rows) {
  return rows * (columns + 1);
}

// Each earlier row adds a newline that the board's own index does not count: with 4 columns, cell
// 5 is row 1, column 1, so its offset is 1 * 5 + 1 = 6. A grid without columns gives 0 instead of
// dividing by zero.
int CaretOffset(int locate, int columns) {
  return columns > 0 ? locate / columns * (columns + 1) + locate % columns : 0;
}

bool (*listeningNow)() = &QAccessible::isActive;
void (*receive)(QAccessibleEvent*) = &QAccessible::updateAccessibility;

QAccessibleInterface* CreateScreen(const QString& className, QObject* object) {
  // Qt also tries the names of an object's base classes, so only the window's own class name is
  // answered here; nullptr leaves the others to the remaining factories.
  if (className != QLatin1String(QtCalcWindow::staticMetaObject.className())) return nullptr;
  auto* window = qobject_cast<QtCalcWindow*>(object);
  return window ? new AccessibleScreen(window) : nullptr;
}

}  // namespace

// One code gives exactly one QChar, whatever its value, which keeps text offsets and cell
// positions in step.
QChar ScreenCharacter(std::int16_t code) {
  const auto unit = static_cast<char16_t>(code);
  if (IsControlCode(unit)) return QChar(u' ');
  // Alone a surrogate cannot cross D-Bus, and a pair would make two cells one character.
  if (QChar::isSurrogate(unit)) return QChar(QChar::ReplacementCharacter);
  return QChar(unit);
}

QString ScreenText(std::span<const std::int16_t> cells, int columns, int start, int end) {
  QString text;
  text.reserve(std::max(0, end - start));
  for (int offset = start; offset < end; ++offset) {
    // The remainder runs from 0 to columns, and columns itself stands for the newline: with 4
    // columns, offset 4 is the first newline and offset 5 is cell 4.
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

void AccessibleScreen::Install() {
  static const bool installed = [] {
    QAccessible::installFactory(&CreateScreen);
    return true;
  }();
  (void)installed;
}

CalculatorView AccessibleScreen::View() const {
  // The constructor accepts only a QtCalcWindow, so the cast holds. The view is made of
  // references, so it reads the calculator's present state.
  return static_cast<QtCalcWindow*>(widget())->GetCalculator().View();
}

void* AccessibleScreen::interface_cast(QAccessible::InterfaceType type) {
  // The cast must come before the conversion to void*, because the text interface is a second base
  // class and may lie at another address than the object.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State AccessibleScreen::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.multiLine = true;
  return state;
}

void AccessibleScreen::selection(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = 0;
}

int AccessibleScreen::cursorPosition() const {
  const CalculatorView view = View();
  return CaretOffset(view.Locate(), view.Columns());
}

int AccessibleScreen::characterCount() const {
  const CalculatorView view = View();
  return TextLength(view.Columns(), view.Rows());
}

QString AccessibleScreen::text(int startOffset, int endOffset) const {
  const CalculatorView view = View();
  const int length = TextLength(view.Columns(), view.Rows());
  const int start = std::clamp(startOffset, 0, length);
  // The lower bound is start, so a reversed range gives an empty text rather than a negative
  // length.
  const int end = std::clamp(endOffset, start, length);
  return ScreenText(view.Cells(), view.Columns(), start, end);
}

QString AccessibleScreen::CharacterAt(int offset, int* startOffset, int* endOffset) const {
  // Stepping before offset 0 or past the last character ends here, and the caller gets offsets of
  // -1 with an empty text.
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

QRect AccessibleScreen::characterRect(int offset) const {
  const CalculatorView view = View();
  const int columns = view.Columns();
  if (offset < 0 || offset >= TextLength(columns, view.Rows())) return {};
  const QSize cell(view.CellWidth(), view.CellHeight());
  // With 4 columns, offset 6 is column 1 of row 1. A newline has column 4, so its rectangle lies
  // one cell to the right of the row's last cell.
  const QPoint topLeft(offset % (columns + 1) * cell.width(),
                       offset / (columns + 1) * cell.height());
  return {widget()->mapToGlobal(topLeft), cell};
}

int AccessibleScreen::offsetAtPoint(const QPoint& point) const {
  const CalculatorView view = View();
  if (view.CellWidth() <= 0 || view.CellHeight() <= 0) return -1;
  const QPoint local = widget()->mapFromGlobal(point);
  // Integer division rounds towards zero, so without this check a point just left of or above the
  // window would count as column 0 or row 0.
  if (local.x() < 0 || local.y() < 0) return -1;
  const int row = local.y() / view.CellHeight();
  if (row >= view.Rows()) return -1;
  // Right of a row is its "\n".
  const int column = std::min(local.x() / view.CellWidth(), view.Columns());
  return row * (view.Columns() + 1) + column;
}

QString AccessibleScreen::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = offset;
  *endOffset = offset;
  return {};
}

// Both pointers are shared by the whole process, so a replacement affects every announcer until a
// null argument puts Qt's own function back.
void ScreenAnnouncer::SetAssistiveTechnologyForTesting(bool (*listening)(),
                                                       void (*receiver)(QAccessibleEvent*)) {
  listeningNow = listening ? listening : &QAccessible::isActive;
  receive = receiver ? receiver : &QAccessible::updateAccessibility;
}

ScreenAnnouncer::ScreenAnnouncer(QWidget& window, const Calculator& calculator)
    : window_(window), calculator_(calculator) {
  QAccessible::installActivationObserver(this);
}

ScreenAnnouncer::~ScreenAnnouncer() {
  QAccessible::removeActivationObserver(this);
}

// Whatever was remembered may be out of date, so it is dropped first; Announce then finds no known
// screen and only stores the present one.
void ScreenAnnouncer::accessibilityActiveChanged(bool active) {
  Forget();
  if (active) Announce();
}

void ScreenAnnouncer::Forget() {
  if (!known_) return;
  known_ = false;
  rowsMovedUp_ = 0;
  // Swapping with an empty vector releases the memory, which clear() would keep.
  std::vector<std::int16_t>().swap(cells_);
}

ScreenAnnouncer::Screen ScreenAnnouncer::Current() const {
  const CalculatorView view = calculator_.View();
  const int columns = view.Columns();
  const int rows = view.Rows();
  // The view's cells have one element beyond the grid, and first() leaves it out.
  return {view.Cells().first(static_cast<std::size_t>(columns) * rows), columns, rows,
          CaretOffset(view.Locate(), columns), window_.windowTitle()};
}

// Stores a starting point for the next comparison without sending events, and without asking
// whether anything listens.
void ScreenAnnouncer::TakeFirstScreen() {
  Remember(Current());
}

void ScreenAnnouncer::Announce() {
  if (!listeningNow()) {
    Forget();
    return;
  }
  const Screen now = Current();
  const std::span<const std::int16_t> cells = now.cells;
  const int columns = now.columns;
  const int rows = now.rows;
  // The count is taken and reset together, so one scroll is reported once.
  const int moved = std::exchange(rowsMovedUp_, 0);

  if (known_) {
    if (columns != columns_ || rows != rows_) {
      Update(0, ScreenText(cells_, columns_, 0, TextLength(columns_, rows_)),
             ScreenText(cells, columns, 0, TextLength(columns, rows)));
    } else if (moved > 0) {
      // After a scroll the old rows are matched with their new places, so moved text is not
      // reported as changed. With 3 rows moved up by 1, old rows 1 and 2 are compared with new
      // rows 0 and 1. The removal goes out first because the offsets of the later events count
      // from the text without the lost rows.
      const auto goneCells = static_cast<std::size_t>(moved) * columns;
      QAccessibleTextRemoveEvent removed(
          &window_, 0, ScreenText(cells_, columns, 0, TextLength(columns, moved)));
      receive(&removed);
      UpdateChangedRows(std::span<const std::int16_t>(cells_).subspan(goneCells),
                        cells.first(cells.size() - goneCells));
      // The rows that came in at the bottom start after the kept ones: 4 columns and 3 rows moved
      // by 1 give offset 2 * 5 = 10.
      const int kept = TextLength(columns, rows - moved);
      QAccessibleTextInsertEvent added(&window_, kept,
                                       ScreenText(cells, columns, kept, TextLength(columns, rows)));
      receive(&added);
    } else {
      UpdateChangedRows(cells_, cells);
    }
    if (now.caret != caret_) {
      QAccessibleTextCursorEvent caretMoved(&window_, now.caret);
      receive(&caretMoved);
    }
    if (now.name != name_) {
      QAccessibleEvent renamed(&window_, QAccessible::NameChanged);
      receive(&renamed);
    }
  }
  // This must stay last, since the comparisons above need the old cells, size, caret and name.
  Remember(now);
}

void ScreenAnnouncer::Remember(const Screen& screen) {
  known_ = true;
  rowsMovedUp_ = 0;
  columns_ = screen.columns;
  rows_ = screen.rows;
  if (!std::equal(screen.cells.begin(), screen.cells.end(), cells_.begin(), cells_.end())) {
    cells_.assign(screen.cells.begin(), screen.cells.end());
  }
  caret_ = screen.caret;
  name_ = screen.name;
}

void ScreenAnnouncer::Update(int offset, const QString& before, const QString& after) {
  // Codes that read alike, a control code turned into the marker, say, change nothing heard.
  if (before == after) return;
  QAccessibleTextUpdateEvent event(&window_, offset, before, after);
  receive(&event);
}

void ScreenAnnouncer::UpdateChangedRows(std::span<const std::int16_t> before,
                                        std::span<const std::int16_t> after) {
  // One event a changed row, from its first changed cell to its last: a reader hears each
  // printed line as a line.
  const auto width = static_cast<std::size_t>(columns_);
  for (std::size_t rowStart = 0; rowStart < after.size(); rowStart += width) {
    const auto old = before.subspan(rowStart, width);
    const auto now = after.subspan(rowStart, width);
    const auto first = std::mismatch(old.begin(), old.end(), now.begin()).first - old.begin();
    if (first == static_cast<std::ptrdiff_t>(width)) continue;
    // The search from the end gives a reverse iterator whose base() is one past the last
    // difference. For "ab  " turned into "axy " first is 1 and last is 3, so two cells changed; in
    // row 1 of 4 columns the event's offset is 5 + 1 = 6.
    const auto last =
        std::mismatch(old.rbegin(), old.rend(), now.rbegin()).first.base() - old.begin();
    const int offset =
        TextLength(columns_, static_cast<int>(rowStart / width)) + static_cast<int>(first);
    const auto changed = static_cast<std::size_t>(last - first);
    // The changed part is never longer than a row, so ScreenText reaches no newline position and
    // returns just these cells.
    Update(offset,
           ScreenText(old.subspan(static_cast<std::size_t>(first), changed), columns_, 0,
                      static_cast<int>(changed)),
           ScreenText(now.subspan(static_cast<std::size_t>(first), changed), columns_, 0,
                      static_cast<int>(changed)));
  }
}

}  // namespace kalvoro
