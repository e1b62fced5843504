/*
 * Routes window events to the screen, editing and key-dispatch objects, and keeps the selection
 * and the debug trace in step with them. Typed characters and the debug reset run through Handle,
 * which compares the variables' revision and the trace's line count before and after the event to
 * decide what to save or announce. A selection is stored with the screen revision it was made at,
 * so Load and Resize can drop it once the board has changed.
 */
#include "interpreter/calculator.h"

#include "screen/key_codes.h"

namespace kalvoro {

Calculator::Calculator(WindowHost& windowHost, DebugWindowHost& debugHost)
    : Calculator(windowHost, debugHost, ownSettings_) {}

// Members are initialized in the class's declaration order, not in this list's order, so one whose
// constructor uses another must be declared after it.
Calculator::Calculator(WindowHost& windowHost, DebugWindowHost& debugHost, SettingsStore& settings)
    : host_(windowHost),
      debugWindow_(debugHost),
      cursor_(screen_, windowHost),
      board_(screen_, windowHost, debugWindow_, cursor_),
      window_(screen_, windowHost, debugWindow_, board_, cursor_, variables_, settings),
      editingKeys_(screen_, board_, cursor_),
      interpreterScreen_{screen_, board_, cursor_, window_, windowHost},
      resultOutput_(interpreterScreen_, variables_, calc_),
      statements_(interpreterScreen_, window_, variables_, resultOutput_),
      keyDispatch_(interpreterScreen_, calc_.trace, variables_, resultOutput_, statements_) {
  debugWindow_.AttachText1(calc_.trace);
}

namespace {

// Keys that only change what other keys mean, and the Menu key, which opens the window's menu.
bool KeepsSelection(std::int16_t keyCode) {
  switch (keyCode) {
    case kKeyShift:
    case kKeyControl:
    case kKeyAlt:
    case kKeyLeftWindows:
    case kKeyRightWindows:
    case kKeyApplications:
      return true;
    default:
      return false;
  }
}

}  // namespace

CalculatorView Calculator::View() const {
  return CalculatorView(screen_, window_, cursor_, variables_, calc_.trace, debugWindow_,
                        resultOutput_, host_, selection_);
}

void Calculator::Select(std::optional<CellRange> range) {
  if (Ended()) return;
  if (!range) return EndSelection();
  selection_ = OnGrid(screen_, *range);
  selectedRevision_ = screen_.Revision();
  host_.SetSelectionBlocks(SelectionBlocks(screen_, *selection_));
}

void Calculator::SelectDragged(SelectionUnit unit, ClientPoint anchor, ClientPoint point) {
  if (!Ended()) Select(DraggedRange(screen_, unit, anchor, point));
}

void Calculator::SelectAll() {
  if (!Ended()) Select(WholeScreen(screen_));
}

void Calculator::EndSelection() {
  if (!selection_ || Ended()) return;
  selection_.reset();
  host_.SetSelectionBlocks({});
}

// A selection made at revision 7 stays while the revision is 7 and goes once it is 8.
void Calculator::EndSelectionIfBoardChanged() {
  if (selection_ && screen_.Revision() != selectedRevision_) EndSelection();
}

// Runs outside Handle, so new trace lines are not announced to the debug window and a changed
// variable schedules no save.
Value Calculator::Evaluate(std::u16string_view text) {
  Value result = calc_.Evaluate(text, 1);
  calc_.trace.EndStatement();
  return result;
}

template <typename Event>
void Calculator::Handle(Event&& event) {
  if (Ended()) return;
  const std::uint64_t revision = variables_.Revision();
  const std::size_t traceLines = calc_.trace.LineCount();
  // The event may itself end the program, so Ended() is asked again before a save is scheduled.
  event();
  // However many lines the event added, the debug window hears of them once.
  if (calc_.trace.LineCount() != traceLines) debugWindow_.Text1Changed();
  // Whatever the file holds reaches it soon, not only when the window closes.
  if (variables_.Revision() != revision && !Ended()) host_.ScheduleSettingsSave();
}

void Calculator::Load() {
  if (Ended()) return;
  window_.Load();
  EndSelectionIfBoardChanged();
}

void Calculator::Resize() {
  if (Ended()) return;
  window_.Resize();
  EndSelectionIfBoardChanged();
}

bool Calculator::Unload() {
  // After the end this reports success without calling the window.
  return Ended() || window_.Unload().written;
}

bool Calculator::SaveForClosing() {
  return Ended() || window_.SaveForClosing().written;
}

void Calculator::EndProgram() {
  if (!Ended()) window_.EndProgram();
}

void Calculator::KeyDown(std::int16_t keyCode) {
  if (Ended()) return;
  if (!KeepsSelection(keyCode)) EndSelection();
  editingKeys_.KeyDown(keyCode);
}

void Calculator::KeyPress(std::int16_t charCode) {
  // Characters pass only while no input method is composing; the rest are dropped.
  if (Ended() || host_.GetInputMethodStatus() != InputMethodStatus::Off) return;
  // Comes after the input method check, so a dropped character leaves the selection alone.
  EndSelection();
  Handle([&] { keyDispatch_.HandleKey(charCode); });
}

void Calculator::TimerTick() {
  if (!Ended() && window_.TimerEnabled()) cursor_.BlinkTick();
}

bool Calculator::SaveSettingsNow() {
  return Ended() || window_.SaveSettings().written;
}

// Going through Handle means a changed variables revision also schedules a save, even when the
// immediate one fails.
void Calculator::ResetFromDebugWindow() {
  Handle([&] {
    variables_.FreeUserEntries();
    // When the save fails the table stays cleared; the next save tries again.
    if (window_.SaveSettings().written) window_.LoadSettings();
  });
}

}  // namespace kalvoro
