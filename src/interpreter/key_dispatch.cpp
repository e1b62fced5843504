#include "interpreter/key_dispatch.h"

#include <string_view>

#include "interpreter/result_output.h"
#include "screen/key_codes.h"

namespace kalvoro {
namespace {

// A negative code becomes a unit from 0x8000 up, which is no operator.
bool IsOperatorKey(std::int16_t key) {
  return std::u16string_view(u"/*+-%^").find(static_cast<char16_t>(key)) !=
         std::u16string_view::npos;
}

}  // namespace

void KeyDispatch::HandleKey(std::int16_t key) {
  try {
    if (key == kBackspaceChar) {
      Backspace();
    } else if (key == kEnterChar) {
      if (screen_.cells.ResultShown() != 0) {
        EnterAfterResult();
      } else {
        statements_.RunLine();
      }
    } else {
      OrdinaryCharacter(key);
    }
  } catch (const RuntimeError&) {
    ErrorPath();
  }
}

void KeyDispatch::ErrorPath() {
  // Nothing here can raise: it writes only at the cursor and moves it by whole rows, and the
  // board keeps the cursor on the grid whatever the cells hold.
  output_.ForgetResult();
  screen_.board.PrintText(u" EX Error");
  screen_.form.SetTimerEnabled(true);
  screen_.cells.SetResultShown(false);
  screen_.board.NewLine();
}

void KeyDispatch::Backspace() {
  Board& cells = screen_.cells;
  const int locate = cells.Locate();
  if (locate == 0) return;
  if (cells.Cell(locate - 1) == kLineEndMarker) return;  // the start of a logical line
  if (cells.Cell(locate) == kLineEndMarker) {
    // On the marker: blank the cell before it, shift nothing.
    cells.SetLocate(locate - 1);
    cells.SetCell(cells.Locate(), kBlank);
    screen_.cursor.MoveCursor(cells.Locate());
    screen_.board.RedrawBoard();
    return;
  }
  cells.SetLocate(locate - 1);
  screen_.cursor.MoveCursor(cells.Locate());
  (void)cells.CloseUpAt(cells.Locate());  // no marker here: checked above
  screen_.board.RedrawBoard();
  cells.SetResultShown(false);
}

void KeyDispatch::EnterAfterResult() {
  screen_.board.NewLine();
  screen_.cells.SetResultShown(false);
  trace_.traceCount = 0;
}

void KeyDispatch::OrdinaryCharacter(std::int16_t key) {
  if (screen_.cells.ResultShown() != 0) {
    screen_.cells.SetResultShown(false);
    screen_.board.NewLine();
    if (IsOperatorKey(key) && !output_.ResultValue().IsNull()) {
      screen_.board.PrintText(AnswerText(output_.ResultValue(), variables_.radixMode));
    }
  }
  screen_.board.PutChar(key);
}

}  // namespace kalvoro
