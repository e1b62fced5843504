#include "interpreter/statement.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kalvoro {
namespace {

enum class Command : std::uint8_t {
  ClearScreen,
  Decimal,
  Hexadecimal,
  Binary,
  Octal,
  Exit,
  ClearVariables
};

struct CommandWord {
  std::u16string_view word;
  Command command;
};

// The one list of the commands: the statement reader, the runner and the reserved names use it.
constexpr std::array<CommandWord, 7> kCommandWords = {{
    {u"cls", Command::ClearScreen},
    {u"setd", Command::Decimal},
    {u"seth", Command::Hexadecimal},
    {u"setb", Command::Binary},
    {u"seto", Command::Octal},
    {u"exit", Command::Exit},
    {u"clear", Command::ClearVariables},
}};

std::optional<Command> CommandNamed(std::u16string_view text) {
  const auto* found =
      std::find_if(kCommandWords.begin(), kCommandWords.end(),
                   [text](const CommandWord& command) { return command.word == text; });
  if (found == kCommandWords.end()) return std::nullopt;
  return found->command;
}

char16_t LowerCaseLetter(char16_t c) {
  const bool ascii = c >= u'A' && c <= u'Z';
  const bool latin1 = c >= 0xC0 && c <= 0xDE && c != 0xD7;
  if (ascii || latin1) return static_cast<char16_t>(c + 0x20);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 0x20);  // full-width A-Z
  return c;
}

}  // namespace

bool IsCommandWord(std::u16string_view text) {
  return CommandNamed(text).has_value();
}

std::u16string LowerCase(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower)
    c = LowerCaseLetter(c);
  return lower;
}

std::u16string ReadLogicalLine(const Board& screen) {
  int start = screen.Locate();
  // On a marker the line that ends there is the one read.
  if (screen.Cell(start) == kLineEndMarker) --start;
  int first = start;
  while (first > 0 && screen.Cell(first) != kLineEndMarker)
    --first;
  if (screen.Cell(first) == kLineEndMarker) ++first;

  // The board's last cell always holds a marker and is never part of a line.
  const auto cells = screen.Cells()
                         .first(static_cast<std::size_t>(screen.CellCount() - 1))
                         .subspan(static_cast<std::size_t>(first));
  const auto end = std::find(cells.begin(), cells.end(), kLineEndMarker);
  std::u16string text;
  text.reserve(static_cast<std::size_t>(end - cells.begin()));
  for (auto cell = cells.begin(); cell != end; ++cell) {
    if (*cell != kBlank) text.push_back(LowerCaseLetter(static_cast<char16_t>(*cell)));
  }
  return text;
}

std::int16_t ClassifyLine(std::u16string& text) {
  text = LowerCase(text);
  const std::size_t equals = text.find(u'=', 1);
  if (equals != std::u16string::npos && equals + 1 != text.size()) return kAssignment;
  return IsCommandWord(text) ? kCommand : kExpression;
}

void StatementRunner::RunLine() {
  std::u16string text = ReadLogicalLine(screen_.cells);
  if (text.empty()) return;
  switch (ClassifyLine(text)) {
    case kCommand:
      RunCommand(text);
      break;
    case kAssignment:
      output_.RunAssignment(text);
      break;
    default:
      output_.RunExpression(text);
      break;
  }
}

void StatementRunner::SetRadix(Radix radixMode) {
  variables_.radixMode = radixMode;
  variables_.MarkChanged();
  form_.ShowRadixInTitle();
  screen_.board.NewLine();
}

void StatementRunner::RunCommand(const std::u16string& word) {
  const std::optional<Command> command = CommandNamed(word);
  if (!command) return;
  switch (*command) {
    case Command::ClearScreen:
      screen_.board.ClearBoard();
      // One black box over the whole client area, not a redraw cell by cell.
      screen_.canvas.ClearImage();
      screen_.cells.SetLocate(0);
      screen_.cursor.MoveCursor(0);
      break;
    case Command::Decimal:
      SetRadix(Radix::Decimal);
      break;
    case Command::Hexadecimal:
      SetRadix(Radix::Hexadecimal);
      break;
    case Command::Binary:
      SetRadix(Radix::Binary);
      break;
    case Command::Octal:
      SetRadix(Radix::Octal);
      break;
    case Command::Exit:
      // Ends at once: nothing else of this key runs, and the window's own closing steps do not.
      form_.Exit();
      break;
    case Command::ClearVariables:
      variables_.ClearVariables();
      screen_.board.NewLine();
      break;
  }
}

}  // namespace kalvoro
