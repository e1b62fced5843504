#include "calc/value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

#include "calc/double_from_chars.h"
#include "calc/value_ops.h"

namespace kalvoro {
namespace {

// The exact decimal expansion of any double has at most 767 significant digits.
constexpr int kExactDigits = 767;

std::u16string Widen(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

std::u16string WholeText(std::int64_t v) {
  char text[24];
  const auto written = std::to_chars(text, text + sizeof text, v);
  return Widen(std::string_view(text, static_cast<std::size_t>(written.ptr - text)));
}

std::u16string CurrencyText(Currency c) {
  const std::uint64_t magnitude = c.scaled < 0 ? 0 - static_cast<std::uint64_t>(c.scaled)
                                               : static_cast<std::uint64_t>(c.scaled);
  const std::uint64_t scale = Currency::kScale;
  std::string text = c.scaled < 0 ? "-" : "";
  text += std::to_string(magnitude / scale);
  std::uint64_t fraction = magnitude % scale;
  if (fraction != 0) {
    std::string decimals = std::to_string(fraction + scale).substr(1);  // leading zeros kept
    decimals.erase(decimals.find_last_not_of('0') + 1);
    text += '.' + decimals;
  }
  return Widen(text);
}

// The exact decimal digits of |v| (v finite, not zero) and the power of ten of the first one.
struct ExactDecimal {
  std::string digits;
  int exponent = 0;
};

ExactDecimal ExactDigits(double v) {
  // std::to_chars with a precision rounds only past the exact expansion, so this is exact.
  char text[kExactDigits + 16];
  const auto written = std::to_chars(text, text + sizeof text, std::fabs(v),
                                     std::chars_format::scientific, kExactDigits - 1);
  const std::string_view scientific(text, static_cast<std::size_t>(written.ptr - text));
  const std::size_t mark = scientific.find('e');
  ExactDecimal exact;
  exact.digits.reserve(kExactDigits);
  exact.digits += scientific[0];
  exact.digits += scientific.substr(2, mark - 2);
  std::string_view exponentText = scientific.substr(mark + 1);
  if (exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exact.exponent);
  return exact;
}

// Keeps `count` digits, the last rounded ties away from zero on the exact value: the dropped part
// is at least half exactly when its first digit is 5 or more.
void RoundAwayFromZero(ExactDecimal& decimal, std::size_t count) {
  if (count >= decimal.digits.size()) return;
  const bool up = decimal.digits[count] >= '5';
  decimal.digits.resize(count);
  if (!up) return;
  for (std::size_t i = count; i-- > 0;) {
    if (decimal.digits[i] != '9') {
      ++decimal.digits[i];
      return;
    }
    decimal.digits[i] = '0';
  }
  decimal.digits.insert(decimal.digits.begin(), '1');
  decimal.digits.pop_back();
  ++decimal.exponent;
}

std::string FixedLayout(const std::string& digits, int exponent) {
  const auto count = static_cast<int>(digits.size());
  if (exponent < 0) {
    std::string text = "0.";
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    return text + digits;
  }
  if (count <= exponent + 1) {
    const int zeros = exponent + 1 - count;
    return digits + std::string(static_cast<std::size_t>(zeros), '0');
  }
  const auto point = static_cast<std::size_t>(exponent) + 1;
  return digits.substr(0, point) + '.' + digits.substr(point);
}

std::string ExponentLayout(const std::string& digits, int exponent) {
  std::string text(1, digits[0]);
  if (digits.size() > 1) text += '.' + digits.substr(1);
  text += exponent < 0 ? "E-" : "E+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) text += '0';
  text += std::to_string(magnitude);
  return text;
}

bool IsSpace(char16_t c) {
  return c == u' ';
}
bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
bool IsCurrencySymbol(char16_t c) {
  return c == u'$' || c == u'\u00A5' || c == u'\uFFE5';
}

// The base of an "&h" or "&o" prefix at the start of text, or 0.
int PrefixBase(std::u16string_view text) {
  if (text.size() < 2 || text[0] != u'&') return 0;
  if (text[1] == u'h' || text[1] == u'H') return 16;
  if (text[1] == u'o' || text[1] == u'O') return 8;
  return 0;
}

// Reads the leading digits of the base; checked after each digit so nothing overflows.
double ReadPatternDigits(std::u16string_view digits, int base) {
  std::uint64_t value = 0;
  for (const char16_t c : digits) {
    const int digit = DigitValue(c, base);
    if (digit < 0) break;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFu) Raise(ErrorNumber::Overflow);
  }
  // Two's complement patterns: C++20 conversions to signed types wrap.
  if (value <= 0xFFFFu) return static_cast<std::int16_t>(value);
  return static_cast<std::int32_t>(value);
}

std::u16string DigitText(std::uint32_t bits, int bitsPerDigit) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  const std::uint32_t mask = (1u << bitsPerDigit) - 1;
  std::u16string text;
  do {
    text.push_back(kDigits[bits & mask]);
    bits >>= bitsPerDigit;
  } while (bits != 0);
  std::reverse(text.begin(), text.end());
  return text;
}

// Integer and Boolean are 16-bit patterns, every other kind a 32-bit one.
std::uint32_t TwosComplementBits(const Value& v) {
  switch (v.Kind()) {
    case VarKind::Empty:
      return 0;
    case VarKind::Integer:
      return static_cast<std::uint16_t>(v.IntegerValue());
    case VarKind::Boolean:
      return v.BooleanValue() ? 0xFFFFu : 0;
    default:
      return static_cast<std::uint32_t>(ToLong(v));
  }
}

class Scanner {
 public:
  explicit Scanner(std::u16string_view text) : text_(text) {}

  bool AtEnd() const { return position_ >= text_.size(); }
  char16_t Peek() const { return AtEnd() ? u'\0' : text_[position_]; }
  std::u16string_view Rest() const { return text_.substr(std::min(position_, text_.size())); }
  void Advance() { ++position_; }

  bool Take(char16_t c) {
    if (AtEnd() || text_[position_] != c) return false;
    ++position_;
    return true;
  }

  void SkipSpaces() {
    while (!AtEnd() && IsSpace(text_[position_])) {
      ++position_;
    }
  }

 private:
  std::u16string_view text_;
  std::size_t position_ = 0;
};

// Significant decimal digits as they are read, bounded: past kKeptDigits only whether a dropped
// digit was not 0 matters for correct rounding (a halfway point between doubles has fewer
// significant digits than that).
class DecimalDigits {
 public:
  void Add(char16_t digit, bool afterPoint) {
    if (afterPoint) ++fractionDigits_;
    if (digits_.empty() && digit == u'0') return;
    if (digits_.size() < kKeptDigits) {
      digits_ += static_cast<char>(digit);
    } else {
      ++droppedDigits_;
      if (digit != u'0') inexact_ = true;
    }
  }

  // The value with `exponent` (bounded by the caller) applied.
  double Read(std::int64_t exponent) const {
    if (digits_.empty()) return 0;
    const std::int64_t scale = exponent - fractionDigits_ + droppedDigits_;
    // The value lies in [10^(order - 1), 10^order).
    const std::int64_t order = static_cast<std::int64_t>(digits_.size()) + scale;
    if (order > 310) Raise(ErrorNumber::Overflow);
    if (order < -330) return 0;  // below half the smallest subnormal
    std::string cleaned = digits_;
    std::int64_t cleanedScale = scale;
    if (inexact_) {
      cleaned += '1';
      --cleanedScale;
    }
    cleaned += 'e' + std::to_string(cleanedScale);
    double value = 0;
    const auto read = DoubleFromChars(cleaned.data(), cleaned.data() + cleaned.size(), value);
    if (read.ec == std::errc::result_out_of_range) {
      if (order > 0) Raise(ErrorNumber::Overflow);
      return 0;  // from_chars reports an underflow to zero as out of range
    }
    if (read.ec != std::errc()) Raise(ErrorNumber::TypeMismatch);
    return value;
  }

 private:
  static constexpr std::size_t kKeptDigits = 800;
  std::string digits_;
  std::int64_t fractionDigits_ = 0;
  std::int64_t droppedDigits_ = 0;
  bool inexact_ = false;
};

// "&h" or "&o" and nothing but digits of that base, between optional spaces.
double ParsePrefixedNumber(Scanner& scanner, int base) {
  std::u16string_view digits = scanner.Rest().substr(2);
  while (!digits.empty() && IsSpace(digits.back())) {
    digits.remove_suffix(1);
  }
  const bool allDigits = std::all_of(digits.begin(), digits.end(),
                                     [base](char16_t c) { return DigitValue(c, base) >= 0; });
  if (digits.empty() || !allDigits) Raise(ErrorNumber::TypeMismatch);
  return ReadPatternDigits(digits, base);
}

// Digits with "," separators after the first digit, an optional fraction and an optional
// exponent. Returns false when there is no digit, or an exponent mark without digits.
bool ScanDecimal(Scanner& scanner, double& value) {
  DecimalDigits digits;
  bool anyDigit = false;
  while (IsDigit(scanner.Peek()) || (anyDigit && scanner.Peek() == u',')) {
    if (scanner.Peek() != u',') {
      digits.Add(scanner.Peek(), false);
      anyDigit = true;
    }
    scanner.Advance();
  }
  if (scanner.Take(u'.')) {
    while (IsDigit(scanner.Peek())) {
      digits.Add(scanner.Peek(), true);
      anyDigit = true;
      scanner.Advance();
    }
  }
  if (!anyDigit) return false;
  std::int64_t exponent = 0;
  if (scanner.Take(u'e') || scanner.Take(u'E')) {
    const bool negative = scanner.Take(u'-');
    if (!negative) scanner.Take(u'+');
    if (!IsDigit(scanner.Peek())) return false;
    // Saturates far beyond any double's range; the value is then 0 or an overflow anyway.
    constexpr std::int64_t kExponentLimit = 1'000'000'000;
    while (IsDigit(scanner.Peek())) {
      exponent = std::min(exponent * 10 + (scanner.Peek() - u'0'), kExponentLimit);
      scanner.Advance();
    }
    if (negative) exponent = -exponent;
  }
  value = digits.Read(exponent);
  return true;
}

}  // namespace

int DigitValue(char16_t c, int base) {
  int value = base;
  if (c >= u'0' && c <= u'9') value = c - u'0';
  if (c >= u'a' && c <= u'f') value = c - u'a' + 10;
  if (c >= u'A' && c <= u'F') value = c - u'A' + 10;
  return value < base ? value : -1;
}

std::u16string FormatSignificant(double v, int digits) {
  if (std::isnan(v)) return u"NaN";
  if (std::isinf(v)) return v < 0 ? u"-Infinity" : u"Infinity";
  if (v == 0) return u"0";  // negative zero too
  const int precision = std::clamp(digits, 1, kExactDigits);
  ExactDecimal decimal = ExactDigits(v);
  RoundAwayFromZero(decimal, static_cast<std::size_t>(precision));
  decimal.digits.erase(decimal.digits.find_last_not_of('0') + 1);

  const int exponent = decimal.exponent;
  bool exponentForm = exponent < -4 || exponent >= precision;
  if (exponentForm && exponent < 0) {
    // A small number goes back to fixed notation while it stays short enough.
    const int digitsAfterPoint = static_cast<int>(decimal.digits.size()) - 1;
    const int length = -exponent + std::max(digitsAfterPoint - 1, 0);
    exponentForm = length >= precision;
  }
  std::string text = v < 0 ? "-" : "";
  text += exponentForm ? ExponentLayout(decimal.digits, exponent)
                       : FixedLayout(decimal.digits, exponent);
  return Widen(text);
}

std::u16string ToText(const Value& v) {
  switch (v.Kind()) {
    case VarKind::Empty:
      return u"";
    case VarKind::Null:
      Raise(ErrorNumber::InvalidUseOfNull);
    case VarKind::Integer:
      return WholeText(v.IntegerValue());
    case VarKind::Long:
      return WholeText(v.LongValue());
    case VarKind::Single:
      return FormatSignificant(v.SingleValue(), 7);
    case VarKind::Double:
      return FormatSignificant(v.DoubleValue(), 15);
    case VarKind::Currency:
      return CurrencyText(v.CurrencyValue());
    case VarKind::String:
      return v.StringValue();
    case VarKind::Boolean:
      return v.BooleanValue() ? u"True" : u"False";
  }
  return u"";
}

double ParseNumber(std::u16string_view text) {
  Scanner scanner(text);
  scanner.SkipSpaces();
  if (const int base = PrefixBase(scanner.Rest()); base != 0) {
    return ParsePrefixedNumber(scanner, base);
  }

  // [sign | "("] [currency] number [currency] [sign | ")"], spaces allowed between the parts.
  bool negative = false;
  bool signSeen = false;
  const bool parenthesized = scanner.Take(u'(');
  if (!parenthesized) {
    if (scanner.Take(u'-')) {
      negative = signSeen = true;
    } else if (scanner.Take(u'+')) {
      signSeen = true;
    }
  }
  scanner.SkipSpaces();
  bool currencySeen = false;
  if (IsCurrencySymbol(scanner.Peek())) {
    currencySeen = true;
    scanner.Advance();
    scanner.SkipSpaces();
  }
  double value = 0;
  if (!ScanDecimal(scanner, value)) Raise(ErrorNumber::TypeMismatch);
  scanner.SkipSpaces();
  if (!currencySeen && IsCurrencySymbol(scanner.Peek())) {
    scanner.Advance();
    scanner.SkipSpaces();
  }
  if (parenthesized) {
    if (!scanner.Take(u')')) Raise(ErrorNumber::TypeMismatch);
    negative = true;
  } else if (!signSeen) {
    if (scanner.Take(u'-')) {
      negative = true;
    } else {
      scanner.Take(u'+');
    }
  }
  scanner.SkipSpaces();
  if (!scanner.AtEnd()) Raise(ErrorNumber::TypeMismatch);
  return negative && value != 0 ? -value : value;  // "-0" gives a plain 0
}

double PrefixParse(std::u16string_view text) {
  const int base = PrefixBase(text);
  if (base == 0) return 0;
  return ReadPatternDigits(text.substr(2), base);
}

std::u16string HexText(const Value& v) {
  return DigitText(TwosComplementBits(v), 4);
}
std::u16string OctText(const Value& v) {
  return DigitText(TwosComplementBits(v), 3);
}

}  // namespace kalvoro
