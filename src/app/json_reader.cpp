#include "app/json_reader.h"

#include "calc/value_text.h"
#include "state/utf8.h"

namespace kalvoro {
namespace {

[[nodiscard]] std::optional<char16_t> HexUnit(std::string_view digits) {
  if (digits.size() != 4) return std::nullopt;
  char16_t unit = 0;
  for (const char c : digits) {
    const int digit = DigitValue(static_cast<unsigned char>(c), 16);
    if (digit < 0) return std::nullopt;
    // Four digits at most, so the value cannot pass 0xFFFF: "00e9" goes 0, 0, 14, 233.
    unit = static_cast<char16_t>(unit * 16 + digit);
  }
  return unit;
}

[[nodiscard]] std::optional<char16_t> NamedUnit(char c) {
  switch (c) {
    case '"':
      return u'"';
    case '\\':
      return u'\\';
    case '/':
      return u'/';
    case 'b':
      return u'\b';
    case 'f':
      return u'\f';
    case 'n':
      return u'\n';
    case 'r':
      return u'\r';
    case 't':
      return u'\t';
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::u16string> ParseJsonString(std::string_view text) {
  const std::size_t open = text.find_first_not_of(' ');
  const std::size_t close = text.find_last_not_of(' ');
  // The close == open test refuses a lone quote, which would otherwise serve as both ends.
  if (open == std::string_view::npos || close == open || text[open] != '"' || text[close] != '"') {
    return std::nullopt;
  }
  const std::string_view body = text.substr(open + 1, close - open - 1);
  std::u16string decoded;
  std::size_t i = 0;
  while (i < body.size()) {
    // A run without escapes is plain UTF-8.
    const std::size_t special = body.find_first_of("\\\"", i);
    // With no special character left, the oversized count is clamped and the run reaches the end
    // of the body.
    const std::string_view run = body.substr(i, special - i);
    for (const char c : run) {
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;  // must be escaped
    }
    const std::optional<std::u16string> units = DecodeUtf8(run);
    if (!units) return std::nullopt;
    decoded += *units;
    if (special == std::string_view::npos) break;
    // A backslash last in the body has escaped the closing quote, so the string never ends.
    if (body[special] == '"' || special + 1 >= body.size()) return std::nullopt;
    const char escape = body[special + 1];
    if (escape == 'u') {
      const std::optional<char16_t> unit = HexUnit(body.substr(special + 2, 4));
      if (!unit) return std::nullopt;
      decoded.push_back(*unit);
      i = special + 6;
    } else {
      const std::optional<char16_t> unit = NamedUnit(escape);
      if (!unit) return std::nullopt;
      decoded.push_back(*unit);
      i = special + 2;
    }
  }
  return decoded;
}

}  // namespace kalvoro
