#include "interpreter/result_output.h"

#include "calc/radix.h"
#include "calc/value_ops.h"
#include "calc/value_text.h"
#include "interpreter/statement.h"

namespace kalvoro {
namespace {

constexpr std::size_t kMaxNameLength = 255;

// A command, a function or a radix prefix: each reads as something else than a variable.
bool IsReservedName(std::u16string_view name) {
  return LeafRadix(name) != RadixPrefix::None || IsCommandWord(name) || IsFunctionName(name);
}

// Codes compare as 16-bit signed numbers, so every unit from 0x8000 up lies below "a".
std::int16_t SignedCode(char16_t c) {
  return static_cast<std::int16_t>(c);
}

bool IsNameCharacter(char16_t c) {
  const std::int16_t code = SignedCode(c);
  return (code >= u'1' && code <= u'9') || (code >= u'a' && code <= u'z');
}

// Leading zeros up to a whole number of groups.
std::u16string PadToMultiple(const std::u16string& digits, std::size_t multiple) {
  const std::size_t missing = (multiple - digits.size() % multiple) % multiple;
  return std::u16string(missing, u'0') + digits;
}

}  // namespace

std::u16string AnswerText(const Value& answer, Radix radixMode) {
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + a temporary string.
  std::u16string text;
  switch (radixMode) {
    case Radix::Hexadecimal:
      text = u" &h";
      text += HexText(answer);
      return text;
    case Radix::Binary:
      text = u" &b";
      text += ToBinaryText(ToCurrency(answer));
      return text;
    case Radix::Octal:
      text = u" &o";
      text += OctText(answer);
      return text;
    case Radix::Decimal:
      break;
  }
  text = u" ";
  text += ToText(answer);
  return text;
}

void ResultOutput::PrintMessage(std::u16string_view message) {
  screen_.board.NewLine();
  screen_.board.PrintText(message);
  screen_.board.NewLine();
}

void ResultOutput::RunAssignment(std::u16string_view statement) {
  const std::size_t equals = statement.find(u'=', 1);
  const std::u16string_view name = statement.substr(0, equals);
  const std::u16string_view rightSide = statement.substr(equals + 1);

  // The checks run in this order, so the message names what was found first.
  if (IsReservedName(name)) return PrintMessage(u" Variable name Error");
  const std::int16_t first = SignedCode(name.front());
  if (first > u'z' || first < u'a') return PrintMessage(u" Valiable name Error");
  for (char16_t c : name) {
    if (!IsNameCharacter(c)) return PrintMessage(u" Valiable name Error");
  }
  if (name.size() > kMaxNameLength) return PrintMessage(u" Valiable name Error");

  assignedValue_ = calc_.Evaluate(rightSide, 1);
  if (assignedValue_.IsNull() || variables_.StoreVariable(name, assignedValue_).IsNull()) {
    PrintMessage(u" SN Error");
    EndTrace();
    return;
  }
  EndTrace();
  screen_.board.NewLine();
}

void ResultOutput::RunExpression(std::u16string_view statement) {
  frmCalc& form = screen_.form;
  modBoard& board = screen_.board;
  form.SetTimerEnabled(false);
  screen_.cursor.SetBlockVisible(false);
  board.NewLine();

  // Blanks the new row but its last column, where the marker belongs.
  const int blanks = screen_.cells.Columns() - 1;
  board.PutBlanks(blanks);
  screen_.cells.SetLocate(screen_.cells.Locate() - blanks);
  const int row = screen_.cells.Locate() / screen_.cells.Columns();

  resultValue_ = calc_.Evaluate(statement, 1);
  if (resultValue_.IsNull()) {
    screen_.cells.SetResultRow(std::nullopt);
    board.PrintText(u" SN Error ");
  } else {
    // Set before printing, so that a result that wraps and scrolls the rows keeps its row.
    screen_.cells.SetResultRow(row);
    // ans keeps the full value, before the whole-number cut of the other bases. Entry 0 is
    // always ans, so the table never refuses it.
    (void)variables_.StoreVariable(u"ans", resultValue_);
    PrintResult();
  }
  EndTrace();

  if (resultValue_.IsNull()) {
    board.NewLine();
    screen_.cursor.SetBlockVisible(true);
  } else {
    screen_.cells.SetResultShown(true);
  }
  form.SetTimerEnabled(true);
}

void ResultOutput::PrintGrouped(std::u16string_view prefix, const std::u16string& digits) {
  screen_.board.PrintText(prefix);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    screen_.board.PutChar(static_cast<std::int16_t>(digits[i]));
    if ((i + 1) % 4 == 0) screen_.board.PutChar(kBlank);
  }
}

void ResultOutput::PrintResult() {
  Value& result = resultValue_;
  // Every digit text is made before anything is printed, so a value too large to convert
  // leaves the row blank for the error message.
  switch (variables_.radixMode) {
    case Radix::Decimal:
      screen_.board.PrintText(u" " + ToText(result));
      break;
    case Radix::Hexadecimal:
      result = Fix(result);
      PrintGrouped(u" &h", PadToMultiple(HexText(result), 4));
      break;
    case Radix::Binary:
      result = Fix(result);
      // A negative value has no binary digits here; the key's error path reports it.
      if (LessThanZero(result)) Raise(ErrorNumber::InvalidCall);
      PrintGrouped(u" &b", PadToMultiple(ToBinaryText(ToCurrency(result)), 8));
      break;
    case Radix::Octal:
      result = Fix(result);
      screen_.board.PrintText(u" &o" + OctText(result));
      break;
  }
}

}  // namespace kalvoro
