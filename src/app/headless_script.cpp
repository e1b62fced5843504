#include "app/headless_script.h"

#include <QString>

#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/json_reader.h"
#include "app/json_writer.h"
#include "calc/value_text.h"
#include "frontend/frame_placement.h"
#include "frontend/mouse_selection.h"
#include "frontend/paste_queue.h"
#include "frontend/twips.h"
#include "screen/key_codes.h"
#include "screen/selection.h"
#include "state/radix_mode.h"
#include "state/settings_merge.h"
#include "state/utf8.h"

namespace kalvoro {
namespace {

// Null has no text form of its own; the runner shows it as an empty text beside its kind.
std::u16string DisplayText(const Value& value) {
  return value.IsNull() ? std::u16string() : ToText(value);
}

// Writes two members without braces, so that callers can put others beside them in the same
// object, as WriteVars does with the name.
void WriteKindAndText(std::ostream& out, const Value& value) {
  out << "\"kind\":\"" << KindName(value.Kind())
      << "\",\"text\":" << JsonString(DisplayText(value));
}

// The length of the UTF-8 sequence at the start of `bytes` when it is a well-formed one, else 1.
std::size_t CharacterLength(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes.front());
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || length > bytes.size()) return 1;
  const std::optional<std::u16string> decoded = DecodeUtf8(bytes.substr(0, length));
  return decoded ? length : 1;
}

// An empty line counts as blank too, which is why RunLine asks this before it looks at the first
// character.
bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The whole text must be the number: "12 " stops short of the end and "+5" does not parse, so both
// give nullopt, as do an empty text and a number too large for long.
[[nodiscard]] std::optional<long> ParseInteger(std::string_view text, long lowest, long highest) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end || value < lowest || value > highest) return std::nullopt;
  return value;
}

// One character per cell: the marker as a pilcrow, control codes as their visible symbols, so a
// row never breaks or hides in a terminal.
char32_t CellGlyph(std::int16_t code) {
  // Cells are signed, so the code is made unsigned before the range tests; otherwise -1 would pass
  // as a control code instead of being 0xFFFF.
  const auto unit = static_cast<char16_t>(code);
  if (code == kLineEndMarker) return U'¶';
  // The symbols follow the order of the codes, so 0x0D becomes U+240D. Delete lies outside that
  // run and has its own case below.
  if (unit < 0x20) return 0x2400 + unit;
  if (unit == 0x7F) return 0x2421;
  // A cell holds one UTF-16 unit, and half a surrogate pair has no UTF-8 form; a pair in two cells
  // shows as two replacement characters.
  if (unit >= 0xD800 && unit <= 0xDFFF) return 0xFFFD;
  return unit;
}

const char* WindowStateName(WindowState state) {
  switch (state) {
    case WindowState::Normal:
      return "normal";
    case WindowState::Minimized:
      return "minimized";
    case WindowState::Maximized:
      return "maximized";
    case WindowState::FullScreen:
      return "fullScreen";
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, so a
  // compiler can warn when a new state lacks a name.
  return "normal";
}

// A stream prints a bool as 1 or 0 by default, while JSON wants the words.
const char* Bool(bool value) {
  return value ? "true" : "false";
}

// The most clicks in a row a `click` or `drag` makes.
constexpr long kMaxClicks = 1000;

// Numbers one space apart, each from `lowest` to `highest`; nothing unless every piece is one.
[[nodiscard]] std::optional<std::vector<long>> ParseIntegers(std::string_view text, long lowest,
                                                             long highest) {
  std::vector<long> numbers;
  for (;;) {
    const std::size_t space = text.find(' ');
    const std::optional<long> number = ParseInteger(text.substr(0, space), lowest, highest);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (space == std::string_view::npos) return numbers;
    text.remove_prefix(space + 1);
  }
}

// A cell as `screen` numbers it, when it lies on the grid.
struct GridCell {
  long row = 0;
  long column = 0;
};

[[nodiscard]] std::optional<GridCell> CellOnGrid(const CalculatorView& view, long row,
                                                 long column) {
  if (row >= view.Rows() || column >= view.Columns()) return std::nullopt;
  return GridCell{row, column};
}

// A point inside a cell, on its first pixel column, which lies nearest the cell's left edge, or
// on its last, nearest its right edge: a press there by cells starts at that edge.
ClientPoint PointIn(const CalculatorView& view, GridCell cell, bool rightEdge) {
  const int width = view.CellWidth();
  return {static_cast<int>(cell.column * width + (rightEdge ? width - 1 : 0)),
          static_cast<int>(cell.row * view.CellHeight() + view.CellHeight() / 2)};
}

// The runner's mouse, through the window's rules: `clicks` presses in a row on `from`, the last
// held and, for a drag, dragged to `to`. By cells a drag selects both cells and those between,
// by words or lines every word or line from one to the other. Each gesture is a run of clicks
// of its own, its presses a millisecond apart.
void MouseGesture(Calculator& calc, GridCell from, std::optional<GridCell> to, long clicks) {
  const CalculatorView view = calc.View();
  // The press on the side away from the other cell, the drag to the far side of that one.
  const auto index = [&](GridCell cell) { return cell.row * view.Columns() + cell.column; };
  const bool forward = !to || index(from) <= index(*to);
  MouseSelection mouse(calc);
  const ClickLimits limits;
  for (long i = 0; i < clicks; ++i) {
    if (i > 0) (void)mouse.Release();
    mouse.Press(PointIn(view, from, !forward), static_cast<std::uint64_t>(i), limits);
  }
  if (to) mouse.Move(PointIn(view, *to, forward), true);
  (void)mouse.Release();
}

}  // namespace

std::string QuoteInput(std::string_view input) {
  std::size_t end = 0;
  for (std::size_t characters = 0; end < input.size() && characters < kMaxQuotedCharacters;
       ++characters) {
    end += CharacterLength(input.substr(end));
  }
  std::string quoted(1, '\'');
  quoted.append(input.substr(0, end));
  if (end < input.size()) quoted.append("…");
  quoted.push_back('\'');
  return quoted;
}

// The views point into the line buffer in Run, which the next getline overwrites, so a Line must
// not outlive its command. hasArgument tells "type" from "type " with an empty text.
struct HeadlessScript::Line {
  long number;
  std::string_view command;
  bool hasArgument;
  std::string_view argumentBytes;  // everything after the single space, spaces included
  std::u16string argument;
};

HeadlessScript::HeadlessScript(std::ostream& out, std::ostream& err, SettingsStore* settings,
                               qreal devicePixelRatio, std::optional<PixelRect> availableArea)
    : out_(out),
      err_(err),
      settings_(settings ? *settings : memorySettings_,
                [this](const SettingsWriteResult& result) { SettingsWritten(result); }),
      host_(kInitialClientWidth, kInitialClientHeight, devicePixelRatio, availableArea),
      calc_(host_, debugHost_, settings_) {
  // A stored geometry resizes the window during Load, as a window's own resize event would.
  host_.SetResizeHandler([this] { calc_.Resize(); });
  calc_.Load();
  if (availableArea) FitStoredSize(*availableArea);
  host_.KeepOnScreen();
}

void HeadlessScript::FitStoredSize(const PixelRect& availableArea) {
  const PixelRect shown{host_.Left(), host_.Top(), host_.ClientWidth(), host_.ClientHeight()};
  const PixelRect fitted = FitOnNearestArea(shown, std::span(&availableArea, 1));
  if (fitted.width == shown.width && fitted.height == shown.height) return;
  host_.SetOuterWidthTwips(TwipsFromPixels(fitted.width));
  host_.SetOuterHeightTwips(TwipsFromPixels(fitted.height));
  host_.SetLeftTwips(TwipsFromPixels(fitted.left));
  host_.SetTopTwips(TwipsFromPixels(fitted.top));
}

int HeadlessScript::Run(std::istream& script) {
  std::string line;
  while (std::getline(script, line)) {
    if (const std::optional<int> status = RunLine(line)) return *status;
  }
  return Finish();
}

std::optional<int> HeadlessScript::RunLine(std::string_view text) {
  ++lineNumber_;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (!RunOneLine(text, lineNumber_)) return kExitScriptError;
  if (failedSave_) {
    Report(lineNumber_, "the settings file could not be written: " + *failedSave_);
    return kExitWriteFailed;
  }
  // Out at every line, so that a failed write names the line whose output it was.
  out_.flush();
  if (!out_) return OutputFailed(lineNumber_);
  return std::nullopt;
}

int HeadlessScript::Finish() {
  out_.flush();
  if (!out_) return OutputFailed(lineNumber_);
  return kExitOk;
}

int HeadlessScript::Terminate() {
  out_.flush();
  const bool outputLost = !out_;
  if (outputLost) Report(lineNumber_, "the output could not be written");
  failedSave_.reset();
  if (!calc_.Ended()) (void)calc_.Unload();  // its save's result arrives in failedSave_
  if (failedSave_) {
    err_ << "kalvoro-headless: ended by a signal after line " << lineNumber_
         << ": the settings file could not be written: " << *failedSave_ << '\n';
    return kExitWriteFailed;
  }
  return outputLost ? kExitWriteFailed : kExitOk;
}

// Output is flushed first so that earlier answers come before the message when both streams go to
// the same place.
void HeadlessScript::Report(long lineNumber, std::string_view message) {
  out_.flush();
  err_ << "kalvoro-headless: line " << lineNumber << ": " << message << '\n';
}

// The false result lets a caller report and stop in one return statement.
bool HeadlessScript::Fail(const Line& line, std::string_view message) {
  Report(line.number, message);
  return false;
}

// Losing the output still unloads the calculator, so its settings get their save. The exit status
// is the same whether or not that save succeeds.
int HeadlessScript::OutputFailed(long lineNumber) {
  Report(lineNumber, "the output could not be written");
  // Cleared so that the test below sees only the result of this Unload.
  failedSave_.reset();
  (void)calc_.Unload();  // its save's result arrives in failedSave_
  if (failedSave_) {
    Report(lineNumber, "the settings file could not be written: " + *failedSave_);
  }
  return kExitWriteFailed;
}

void HeadlessScript::SettingsWritten(const SettingsWriteResult& result) {
  const CalculatorView view = calc_.View();
  if (!result.keptAsideAs.empty()) {
    // Only a file that read, damaged, is kept aside with a damage on record.
    const char* kind = view.SettingsFileDamage().empty() ? "unreadable" : "damaged";
    err_ << "kalvoro-headless: the " << kind << " settings file was kept as " << result.keptAsideAs
         << '\n';
  }
  // Every save that leaves them out says so, as the title's mark stays while they are out.
  if (!view.VariablesLeftOut().empty()) {
    err_ << "kalvoro-headless: " << LeftOutNotice(view.VariablesLeftOut()) << '\n';
  }
  if (!result.written) failedSave_ = result.reason;
  saveFailure_.Noted(result);
}

bool HeadlessScript::RunOneLine(std::string_view text, long lineNumber) {
  if (IsBlank(text) || text.front() == '#') return true;
  const std::size_t space = text.find(' ');
  Line line{lineNumber, text.substr(0, space), space != std::string_view::npos, {}, {}};
  if (line.hasArgument) line.argumentBytes = text.substr(space + 1);
  const std::optional<std::u16string> argument = DecodeUtf8(line.argumentBytes);
  if (!argument) return Fail(line, "the line is not valid UTF-8");
  line.argument = *argument;
  const bool ran = RunCommand(line);
  // As the window checks its place once the event that moved it is over.
  host_.KeepOnScreen();
  return ran;
}

bool HeadlessScript::RunCommand(const Line& line) {
  const std::string_view command = line.command;
  // Key and window commands do nothing once the program has ended; output commands still answer.
  const bool live = !calc_.Ended();
  auto noArgument = [&] {
    return !line.hasArgument || Fail(line, QuoteInput(command) + " takes no argument");
  };

  if (command == "type") {
    if (!line.hasArgument) return Fail(line, "'type' needs a text: type TEXT");
    if (live) Type(line.argument);
    return true;
  }
  if (command == "enter" || command == "backspace" || command == "esc") {
    if (!noArgument()) return false;
    const std::int16_t code = command == "enter"       ? kEnterChar
                              : command == "backspace" ? kBackspaceChar
                                                       : kEscapeChar;
    if (live) calc_.KeyPress(code);
    return true;
  }
  if (command == "press") {
    const std::optional<long> code = ParseInteger(line.argumentBytes, -32768, 32767);
    if (!line.hasArgument || !code) return Fail(line, "'press' needs a code from -32768 to 32767");
    if (live) calc_.KeyPress(static_cast<std::int16_t>(*code));
    return true;
  }
  if (command == "key") {
    static constexpr std::pair<std::string_view, std::int16_t> kNames[] = {
        {"left", kKeyLeft}, {"up", kKeyUp},         {"right", kKeyRight},
        {"down", kKeyDown}, {"insert", kKeyInsert}, {"delete", kKeyDelete}};
    std::optional<long> code = ParseInteger(line.argumentBytes, -32768, 32767);
    for (const auto& [name, value] : kNames) {
      if (line.argumentBytes == name) code = value;
    }
    if (!line.hasArgument || !code) {
      return Fail(line, "'key' needs left, up, right, down, insert, delete or a key code");
    }
    if (live) calc_.KeyDown(static_cast<std::int16_t>(*code));
    return true;
  }
  if (command == "tick") {
    const std::optional<long> count =
        line.hasArgument ? ParseInteger(line.argumentBytes, 0, 1000000) : 1;
    if (!count) return Fail(line, "'tick' takes a count from 0 to 1000000");
    for (long i = 0; live && i < *count; ++i)
      calc_.TimerTick();
    return true;
  }
  if (command == "resize") {
    const std::size_t space = line.argumentBytes.find(' ');
    const std::optional<long> width =
        ParseInteger(line.argumentBytes.substr(0, space), 0, kMaxClientSide);
    const std::optional<long> height =
        space == std::string_view::npos
            ? std::nullopt
            : ParseInteger(line.argumentBytes.substr(space + 1), 0, kMaxClientSide);
    if (!width || !height) {
      return Fail(line, "'resize' needs a width and a height from 0 to 8192 pixels");
    }
    if (live) {
      host_.SetClientSize(static_cast<int>(*width), static_cast<int>(*height));
      calc_.Resize();
    }
    return true;
  }
  if (command == "minimize" || command == "restore") {
    if (!noArgument()) return false;
    if (live) {
      host_.SetWindowState(command == "minimize" ? WindowState::Minimized : WindowState::Normal);
      calc_.Resize();
    }
    return true;
  }
  if (command == "ime") {
    const std::optional<long> status = ParseInteger(line.argumentBytes, -32768, 32767);
    if (!line.hasArgument || !status) return Fail(line, "'ime' needs a status number");
    host_.SetInputMethodStatus(static_cast<InputMethodStatus>(*status));
    return true;
  }
  if (command == "close") {
    if (!noArgument()) return false;
    // The program ends either way; a failed save is reported through the store's result.
    if (live) (void)calc_.Unload();
    return true;
  }
  if (command == "reset") {
    if (!noArgument()) return false;
    if (live) calc_.ResetFromDebugWindow();
    // The reset carries on as the window's does: the table it cleared reaches the file at the
    // next save. Only a failed close or exit ends the script.
    if (const std::optional<std::string> reason = std::exchange(failedSave_, std::nullopt)) {
      Report(line.number, "the settings file could not be written: " + *reason);
    }
    return true;
  }
  if (command == "png") {
    if (!line.hasArgument || line.argumentBytes.empty()) return Fail(line, "'png' needs a file");
    const QString path = QString::fromUtf8(line.argumentBytes.data(),
                                           static_cast<qsizetype>(line.argumentBytes.size()));
    if (!host_.Picture().save(path, "PNG")) {
      return Fail(line, "cannot write " + QuoteInput(line.argumentBytes));
    }
    return true;
  }
  if (command == "select" || command == "drag" || command == "click") {
    // ROW COL, a second ROW COL but for a click, and a count of clicks but for a select.
    const bool click = command == "click";
    const std::size_t cellNumbers = click ? 2 : 4;
    const std::optional<std::vector<long>> numbers =
        ParseIntegers(line.argumentBytes, 0, kMaxCells);
    const CalculatorView view = calc_.View();
    std::optional<GridCell> from;
    std::optional<GridCell> to;
    long clicks = 1;
    if (line.hasArgument && numbers &&
        (numbers->size() == cellNumbers ||
         (command != "select" && numbers->size() == cellNumbers + 1))) {
      from = CellOnGrid(view, (*numbers)[0], (*numbers)[1]);
      to = click ? std::nullopt : CellOnGrid(view, (*numbers)[2], (*numbers)[3]);
      if (numbers->size() > cellNumbers) clicks = numbers->back();
    }
    if (!from || (!click && !to) || clicks < 1 || clicks > kMaxClicks) {
      if (command == "select") {
        return Fail(line, "'select' needs two cells on the grid: select ROW COL ROW COL");
      }
      return Fail(line, click ? "'click' needs a cell on the grid and a count from 1 to 1000: "
                                "click ROW COL [N]"
                              : "'drag' needs two cells on the grid and a count from 1 to 1000: "
                                "drag ROW COL ROW COL [N]");
    }
    if (live) MouseGesture(calc_, *from, to, clicks);
    return true;
  }
  if (command == "copy") {
    if (line.hasArgument && line.argumentBytes != "result") {
      return Fail(line, "'copy' takes nothing or 'result'");
    }
    const CalculatorView view = calc_.View();
    const std::optional<std::u16string> text =
        line.hasArgument ? view.LastResultText() : view.SelectionText();
    out_ << (text ? JsonString(*text) : "null") << '\n';
    return true;
  }
  if (command == "paste") {
    const std::optional<std::u16string> text = ParseJsonString(line.argumentBytes);
    if (!line.hasArgument || !text)
      return Fail(line, "'paste' needs a JSON string: paste \"TEXT\"");
    // The window's paste queue, fed in one slice: the runner has no other events to wait for.
    PasteQueue queue(calc_, [this](CalculatorKey key) {
      if (key.down) {
        calc_.KeyDown(key.code);
      } else {
        calc_.KeyPress(key.code);
      }
    });
    (void)queue.Paste(*text);
    queue.Feed(PasteQueue::Clock::time_point::max());
    return true;
  }
  if (command == "eval") {
    if (!line.hasArgument) return Fail(line, "'eval' needs a text: eval TEXT");
    WriteEval(line.argument);
    return true;
  }
  if (command == "state" || command == "screen" || command == "vars" || command == "trace") {
    if (!noArgument()) return false;
    if (command == "state") WriteState();
    if (command == "screen") WriteScreen();
    if (command == "vars") WriteVars();
    if (command == "trace") WriteTrace();
    return true;
  }
  return Fail(line, "unknown command " + QuoteInput(command));
}

// Each UTF-16 unit is one key press, so a character outside the basic plane takes two. Units above
// 0x7FFF turn negative in the cast: 0xFF11 is pressed as -239. No Enter follows; the script gives
// that itself.
void HeadlessScript::Type(std::u16string_view text) {
  for (char16_t unit : text) {
    if (calc_.Ended()) return;
    calc_.KeyPress(static_cast<std::int16_t>(unit));
  }
}

void HeadlessScript::WriteEval(std::u16string_view text) {
  // Each eval closes its trace like a statement does, so the next one starts at count 1.
  const Value result = calc_.Evaluate(text);
  out_ << '{';
  WriteKindAndText(out_, result);
  out_ << "}\n";
}

void HeadlessScript::WriteState() {
  const CalculatorView view = calc_.View();
  out_ << "{\"bWidth\":" << view.Columns() << ",\"bHeight\":" << view.Rows()
       << ",\"locate\":" << view.Locate() << ",\"board\":[";
  const std::span<const std::int16_t> cells = view.Cells();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i != 0) out_ << ',';
    out_ << cells[i];
  }
  // The title as the window shows it, with the settings file's marks and the failed save's.
  out_ << "],\"title\":"
       << JsonString(saveFailure_.Title(view.Title(), SettingsFileMarks::Of(view)))
       << ",\"radixMode\":" << JsonString(RadixFileText(view.RadixMode()))
       << ",\"resultShown\":" << view.ResultShown()
       << ",\"timerEnabled\":" << Bool(view.TimerEnabled())
       << ",\"cursorVisible\":" << Bool(view.CursorVisible())
       << ",\"cursorLeft\":" << view.CursorLeft() << ",\"cursorTop\":" << view.CursorTop()
       << ",\"labLocate\":" << JsonString(view.DebugWindow().LabLocate())
       << ",\"txtbWidth\":" << JsonString(view.DebugWindow().TxtbWidth())
       << ",\"txtbHeight\":" << JsonString(view.DebugWindow().TxtbHeight())
       << ",\"clientWidth\":" << view.ClientWidth() << ",\"clientHeight\":" << view.ClientHeight()
       << ",\"left\":" << host_.Left() << ",\"top\":" << host_.Top() << ",\"windowState\":\""
       << WindowStateName(view.GetWindowState()) << "\",\"ended\":" << Bool(view.Ended())
       << ",\"resultValue\":{";
  WriteKindAndText(out_, view.ResultValue());
  out_ << "}}\n";
}

void HeadlessScript::WriteScreen() {
  const CalculatorView view = calc_.View();
  std::string text;
  for (int row = 0; row < view.Rows(); ++row) {
    // RowText gives unsigned units, and the cast back restores the signed code that CellGlyph
    // compares with the marker.
    for (char16_t unit : view.RowText(row))
      AppendUtf8(text, CellGlyph(static_cast<std::int16_t>(unit)));
    text.push_back('\n');
  }
  out_ << text;
}

// The comma goes before every entry but the first, so an empty table gives [].
void HeadlessScript::WriteVars() {
  out_ << '[';
  bool first = true;
  for (const VarEntry& entry : calc_.View().VarTable()) {
    if (!first) out_ << ',';
    first = false;
    out_ << "{\"name\":" << JsonString(entry.name) << ',';
    WriteKindAndText(out_, entry.value);
    out_ << '}';
  }
  out_ << "]\n";
}

void HeadlessScript::WriteTrace() {
  {
    // The trace is written piece by piece instead of being joined in memory first. The inner scope
    // destroys the writer before the newline, so anything it writes at its end stays on the same
    // line.
    JsonStringWriter writer(out_);
    calc_.View().Trace().ForEachPiece(
        [&writer](std::u16string_view piece) { writer.Append(piece); });
  }
  out_ << '\n';
}

}  // namespace kalvoro
