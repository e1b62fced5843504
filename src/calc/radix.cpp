#include "calc/radix.h"

#include <algorithm>
#include <cmath>

#include "calc/value_ops.h"
#include "calc/value_text.h"

namespace kalvoro {
namespace {

// What the prefix parse gives for "&h" and one character: its value for a hexadecimal digit of
// either case, 0 for anything else.
int HexDigitValue(char16_t c) {
  return std::max(DigitValue(c, 16), 0);
}

std::u16string_view DigitsBeforePoint(std::u16string_view leaf) {
  std::u16string_view digits = leaf.substr(2);
  return digits.substr(0, digits.find(u'.'));
}

// Every digit is weighed on its own, so a long literal keeps its full positive value
// (&hffff is 65535, not -1). A character that is no digit counts as 0 and still takes its place.
double HexadecimalSum(std::u16string_view digits) {
  double sum = 0;
  double weightExponent = 0;
  // From the last digit; see EvaluationTrace::ForEachPiece on views::reverse.
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {  // NOLINT(modernize-loop-convert)
    const double weight = std::pow(16.0, weightExponent);
    if (std::isinf(weight)) Raise(ErrorNumber::Overflow);
    sum += HexDigitValue(*it) * weight;
    if (std::isinf(sum)) Raise(ErrorNumber::Overflow);
    weightExponent += 1;
  }
  return sum;
}

}  // namespace

RadixPrefix LeafRadix(std::u16string_view leaf) {
  if (leaf.size() < 2 || leaf[0] != u'&') return RadixPrefix::None;
  switch (leaf[1]) {
    case u'd':
      return RadixPrefix::Decimal;
    case u'h':
      return RadixPrefix::Hexadecimal;
    case u'o':
      return RadixPrefix::Octal;
    case u'b':
      return RadixPrefix::Binary;
    default:
      return RadixPrefix::None;
  }
}

std::u16string RadixLiteralText(std::u16string_view leaf) {
  const std::u16string_view digits = DigitsBeforePoint(leaf);
  switch (LeafRadix(leaf)) {
    case RadixPrefix::Hexadecimal:
      return ToText(Value::Double(HexadecimalSum(digits)));
    case RadixPrefix::Octal:
      return ToText(Value::Double(PrefixParse(u"&o" + std::u16string(digits))));
    case RadixPrefix::Binary:
      return ToText(Value::FromCurrency(BinaryTextToValue(digits)));
    case RadixPrefix::Decimal:
      return std::u16string(leaf.substr(2));
    case RadixPrefix::None:
      break;
  }
  return std::u16string(leaf);
}

Currency BinaryTextToValue(std::u16string_view text) {
  Value value = Value::FromCurrency(Currency{});
  const Value two = Value::Integer(2);
  for (char16_t digit : text) {
    value = Multiply(value, two);
    value = Add(value, Value::String(std::u16string(1, digit)));
  }
  return ToCurrency(value);
}

std::u16string ToBinaryText(Currency value) {
  std::u16string digits;  // least significant first
  for (;;) {
    const std::int32_t whole = ToLong(Value::FromCurrency(value));
    const std::int32_t half = whole / 2;
    if (half < 1) break;
    digits.push_back(static_cast<char16_t>(u'0' + whole % 2));
    value = Currency{std::int64_t{half} * Currency::kScale};
  }
  std::reverse(digits.begin(), digits.end());
  return ToText(Value::FromCurrency(value)) + digits;
}

}  // namespace kalvoro
