/*
 * Tells assistive technology what changed on the calculator's screen by comparing it with a
 * remembered copy and sending Qt accessibility events for the differences. Announce does the
 * comparing and then makes the current screen the new copy. With no copy known it sends nothing
 * and only takes one, and while nobody listens the copy is dropped. The count of rows moved up
 * since the last announcement lets a scroll be told as a removal and an insertion.
 */
#include "qt/screen_announcer.h"

#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "interpreter/calculator.h"
#include "interpreter/calculator_view.h"
#include "qt/accessible_screen.h"

namespace kalvoro {
namespace {

bool (*listeningNow)() = &QAccessible::isActive;
void (*receive)(QAccessibleEvent*) = &QAccessible::updateAccessibility;

}  // namespace

// The two pointers are shared by all announcers and outlast each of them; passing null puts Qt's
// own function back.
void ScreenAnnouncer::SetAssistiveTechnologyForTesting(bool (*listening)(),
                                                       void (*receiver)(QAccessibleEvent*)) {
  listeningNow = listening ? listening : &QAccessible::isActive;
  receive = receiver ? receiver : &QAccessible::updateAccessibility;
}

ScreenAnnouncer::ScreenAnnouncer(QWidget& window, const Calculator& calculator)
    : window_(window), calculator_(calculator) {
  QAccessible::installActivationObserver(this);
}

// Qt holds a plain pointer to the observer, so it must be taken back before the object goes.
ScreenAnnouncer::~ScreenAnnouncer() {
  QAccessible::removeActivationObserver(this);
}

// Forgetting first makes Announce take a fresh starting copy without sending events against an
// outdated one.
void ScreenAnnouncer::accessibilityActiveChanged(bool active) {
  Forget();
  if (active) Announce();
}

void ScreenAnnouncer::Forget() {
  if (!known_) return;
  known_ = false;
  rowsMovedUp_ = 0;
  // Swapping with an empty vector gives the memory back, which clear() would not.
  std::vector<std::int16_t>().swap(cells_);
}

ScreenAnnouncer::Screen ScreenAnnouncer::Current() const {
  const CalculatorView view = calculator_.View();
  const int columns = view.Columns();
  const int rows = view.Rows();
  return {view.Cells().first(static_cast<std::size_t>(columns) * rows), columns, rows,
          ScreenCaretOffset(view.Locate(), columns), window_.windowTitle()};
}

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
  // Taken and reset together, so no move is counted in two announcements.
  const int moved = std::exchange(rowsMovedUp_, 0);

  if (known_) {
    if (columns != columns_ || rows != rows_) {
      Update(0, ScreenText(cells_, columns_, 0, ScreenTextLength(columns_, rows_)),
             ScreenText(cells, columns, 0, ScreenTextLength(columns, rows)));
    } else if (moved > 0) {
      // With 25 rows moved up by 2, old rows 0 and 1 are removed, old rows 2 to 24 are compared
      // with new rows 0 to 22, and new rows 23 and 24 are inserted. Each event's offsets count in
      // the text as the previous event left it, so the order matters. The spans need moved to be
      // at most rows.
      const auto goneCells = static_cast<std::size_t>(moved) * columns;
      QAccessibleTextRemoveEvent removed(
          &window_, 0, ScreenText(cells_, columns, 0, ScreenTextLength(columns, moved)));
      receive(&removed);
      UpdateChangedRows(std::span<const std::int16_t>(cells_).subspan(goneCells),
                        cells.first(cells.size() - goneCells));
      const int kept = ScreenTextLength(columns, rows - moved);
      QAccessibleTextInsertEvent added(
          &window_, kept, ScreenText(cells, columns, kept, ScreenTextLength(columns, rows)));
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
  // Comes last, as the comparisons above read the old copy that this overwrites.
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

// Both spans must hold the same number of whole rows, columns_ cells wide; the callers get here
// only when the screen's size is unchanged.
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
    // The reverse search's base() lies one past the last changed cell. If "abcde" becomes "abXYe",
    // first is 2 and last is 4, so two cells are sent.
    const auto last =
        std::mismatch(old.rbegin(), old.rend(), now.rbegin()).first.base() - old.begin();
    const int offset =
        ScreenTextLength(columns_, static_cast<int>(rowStart / width)) + static_cast<int>(first);
    const auto changed = static_cast<std::size_t>(last - first);
    Update(offset,
           ScreenText(old.subspan(static_cast<std::size_t>(first), changed), columns_, 0,
                      static_cast<int>(changed)),
           ScreenText(now.subspan(static_cast<std::size_t>(first), changed), columns_, 0,
                      static_cast<int>(changed)));
  }
}

}  // namespace kalvoro
