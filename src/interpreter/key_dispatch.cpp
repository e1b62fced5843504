#include "interpreter/key_dispatch.h"

#include <string_view>

#include "interpreter/result_output.h"

namespace kalvoro {
namespace {

constexpr std::int16_t kBackspace = 8;
constexpr std::int16_t kEnter = 13;

bool IsOperatorKey(std::int16_t key) {
  return key >= 0 && std::u16string_view(u"/*+-%^").find(static_cast<char16_t>(key)) !=
                         std::u16string_view::npos;
}

}  // namespace

void KeyDispatch::HandleKey(std::int16_t key) {
  try {
    if (key == kBackspace) {
      Backspace();
    } else if (key == kEnter) {
      if (context_.screen.resultShown != 0) {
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
  try {
    context_.resultValue = Value::Null();
    context_.board.PrintText(u" EX Error");
    context_.form.SetTimerEnabled(true);
    context_.screen.resultShown = 0;
    context_.board.NewLine();
  } catch (const RuntimeError&) {
    // Only a board whose cursor has left the grid can fail here; the key is dropped rather
    // than the program.
    context_.screen.resultShown = 0;
  }
}

void KeyDispatch::Backspace() {
  ScreenState& screen = context_.screen;
  if (screen.locate == 0) return;
  if (screen.At(screen.locate - 1) == kLineEnd) return;  // the start of a logical line
  if (screen.At(screen.locate) == kLineEnd) {
    // On the marker: blank the cell before it, shift nothing.
    screen.locate = To16(screen.locate - 1);
    screen.At(screen.locate) = kBlank;
    context_.cursor.MoveCursor(screen.locate);
    context_.board.RedrawBoard();
    return;
  }
  screen.locate = To16(screen.locate - 1);
  context_.cursor.MoveCursor(screen.locate);
  const int last = screen.CellCount() - 1;
  int i = screen.locate;
  while (screen.At(i + 1) != kLineEnd && i != last) {
    screen.At(i) = screen.At(i + 1);
    ++i;
  }
  screen.At(i) = kBlank;
  context_.board.RedrawBoard();
  screen.resultShown = 0;
}

void KeyDispatch::EnterAfterResult() {
  context_.board.NewLine();
  context_.screen.resultShown = 0;
  context_.calc.trace.traceCount = 0;
}

void KeyDispatch::OrdinaryCharacter(std::int16_t key) {
  if (context_.screen.resultShown != 0) {
    context_.screen.resultShown = 0;
    context_.board.NewLine();
    if (IsOperatorKey(key) && !context_.resultValue.IsNull()) {
      context_.board.PrintText(AnswerText(context_.resultValue, context_.variables.radixMode));
    }
  }
  context_.board.PutChar(key);
}

}  // namespace kalvoro
