#include "calc/double_from_chars.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kalvoro {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// ASCII only, so that no locale has a say; `lower` holds lower-case letters.
bool StartsWithIgnoringCase(const char* first, const char* last, std::string_view lower) {
  if (last - first < static_cast<std::ptrdiff_t>(lower.size())) return false;
  return std::equal(lower.begin(), lower.end(), first, [](char expected, char c) {
    return (static_cast<unsigned char>(c) | 0x20U) == static_cast<unsigned char>(expected);
  });
}

bool IsNanSequenceChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// An unsigned integer of any size, enough for an exact decimal and the powers of ten and two it
// is set against.
class BigUnsigned {
 public:
  void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  void MultiplyByPowerOfTen(std::int64_t exponent) {
    constexpr std::uint32_t kBillion = 1000000000;
    for (; exponent >= 9; exponent -= 9)
      MultiplyAdd(kBillion, 0);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent)
      rest *= 10;
    MultiplyAdd(rest, 0);
  }

  void ShiftLeft(std::int64_t bits) {
    if (limbs_.empty() || bits == 0) return;
    const auto wholeLimbs = static_cast<std::size_t>(bits / 32);
    const int partBits = static_cast<int>(bits % 32);
    if (partBits != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& limb : limbs_) {
        const std::uint32_t next = limb >> (32 - partBits);
        limb = (limb << partBits) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), wholeLimbs, 0);
  }

  void ShiftRightByOne() {
    std::uint32_t carry = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      const std::uint32_t next = limbs_[i] << 31;
      limbs_[i] = (limbs_[i] >> 1) | carry;
      carry = next;
    }
    Trim();
  }

  // `other` is not larger than this.
  void Subtract(const BigUnsigned& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::int64_t subtrahend = i < other.limbs_.size() ? other.limbs_[i] : 0;
      std::int64_t difference = std::int64_t{limbs_[i]} - subtrahend - borrow;
      borrow = difference < 0 ? 1 : 0;
      if (difference < 0) difference += std::int64_t{1} << 32;
      limbs_[i] = static_cast<std::uint32_t>(difference);
    }
    Trim();
  }

  [[nodiscard]] bool LessThan(const BigUnsigned& other) const {
    if (limbs_.size() != other.limbs_.size()) return limbs_.size() < other.limbs_.size();
    return std::lexicographical_compare(limbs_.rbegin(), limbs_.rend(), other.limbs_.rbegin(),
                                        other.limbs_.rend());
  }

  [[nodiscard]] std::int64_t BitLength() const {
    if (limbs_.empty()) return 0;
    std::int64_t length = static_cast<std::int64_t>(limbs_.size() - 1) * 32;
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1)
      ++length;
    return length;
  }

  [[nodiscard]] bool IsZero() const { return limbs_.empty(); }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0)
      limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;  // least significant first, no zero limb at the top
};

// The significant digits of a decimal and where the point goes: the value is digits × 10^scale.
// Past kKeptDigits only whether a dropped digit was not 0 matters: a value halfway between two
// doubles has at most 768 significant digits, so one more digit 1 in place of the dropped ones
// keeps the value on the same side of every such point.
class DecimalDigits {
 public:
  void Add(char digit, bool afterPoint) {
    if (digits_.empty() && digit == '0') {
      if (afterPoint) --scale_;
    } else if (digits_.size() < kKeptDigits) {
      digits_.push_back(digit);
      if (afterPoint) --scale_;
    } else {
      if (!afterPoint) ++scale_;
      if (digit != '0') inexact_ = true;
    }
  }

  void Finish(std::int64_t exponent) {
    scale_ += exponent;
    if (inexact_) {
      digits_.push_back('1');
      --scale_;
      return;
    }
    while (!digits_.empty() && digits_.back() == '0') {
      digits_.pop_back();
      ++scale_;
    }
  }

  [[nodiscard]] const std::string& Digits() const { return digits_; }
  [[nodiscard]] std::int64_t Scale() const { return scale_; }

 private:
  static constexpr std::size_t kKeptDigits = 800;
  std::string digits_;
  std::int64_t scale_ = 0;
  bool inexact_ = false;
};

BigUnsigned ReadDigits(const std::string& digits) {
  BigUnsigned number;
  std::uint32_t chunk = 0;
  std::uint32_t chunkScale = 1;
  for (char digit : digits) {
    chunk = chunk * 10 + static_cast<std::uint32_t>(digit - '0');
    chunkScale *= 10;
    if (chunkScale == 1000000000) {
      number.MultiplyAdd(chunkScale, chunk);
      chunk = 0;
      chunkScale = 1;
    }
  }
  if (chunkScale != 1) number.MultiplyAdd(chunkScale, chunk);
  return number;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::int64_t kLargestExactPowerOfTen = 22;
constexpr std::size_t kExactDigits = 15;  // 10^15 < 2^53

// Both operands exact, so one operation rounds once; only where double arithmetic is not done
// in a wider format that would round twice.
bool ReadExactOperands(const DecimalDigits& decimal, double& magnitude) {
  if (FLT_EVAL_METHOD != 0) return false;
  const std::string& digits = decimal.Digits();
  const std::int64_t scale = decimal.Scale();
  if (digits.size() > kExactDigits || scale > kLargestExactPowerOfTen ||
      scale < -kLargestExactPowerOfTen) {
    return false;
  }
  std::int64_t whole = 0;
  for (char digit : digits)
    whole = whole * 10 + (digit - '0');
  const double power = kExactPowersOfTen[scale < 0 ? -scale : scale];
  magnitude = scale < 0 ? static_cast<double>(whole) / power : static_cast<double>(whole) * power;
  return true;
}

// The magnitude rounded to nearest, ties to even, or false when it overflows or rounds to zero.
bool RoundExactly(const DecimalDigits& decimal, double& magnitude) {
  const std::int64_t order = static_cast<std::int64_t>(decimal.Digits().size()) + decimal.Scale();
  // The value lies in [10^(order - 1), 10^order): past DBL_MAX, or below half the smallest
  // subnormal, with room to spare; the rest is decided exactly below.
  if (order > 310) return false;
  if (order < -325) return false;

  // value = numerator / denominator, both whole.
  BigUnsigned numerator = ReadDigits(decimal.Digits());
  BigUnsigned denominator;
  denominator.MultiplyAdd(1, 1);
  if (decimal.Scale() >= 0) {
    numerator.MultiplyByPowerOfTen(decimal.Scale());
  } else {
    denominator.MultiplyByPowerOfTen(-decimal.Scale());
  }

  // quotient = floor(value × 2^shift) with 64 bits, its top bit set.
  std::int64_t shift = 63 - (numerator.BitLength() - denominator.BitLength());
  BigUnsigned remainder = numerator;
  remainder.ShiftLeft(std::max<std::int64_t>(shift, 0));
  BigUnsigned divisor = denominator;
  divisor.ShiftLeft(std::max<std::int64_t>(-shift, 0) + 63);
  if (remainder.LessThan(divisor)) {
    remainder.ShiftLeft(1);
    ++shift;
  }
  std::uint64_t quotient = 0;
  for (int bit = 63; bit >= 0; --bit) {
    if (bit != 63) divisor.ShiftRightByOne();
    if (!remainder.LessThan(divisor)) {
      remainder.Subtract(divisor);
      quotient |= std::uint64_t{1} << bit;
    }
  }
  const bool belowIsNotZero = !remainder.IsZero();

  // Bit i of the quotient is worth 2^(i - shift). A double keeps 53 bits, and none worth less
  // than 2^-1074.
  constexpr int kMantissaBits = std::numeric_limits<double>::digits;
  constexpr std::int64_t kLowestBitExponent =
      std::numeric_limits<double>::min_exponent - 1 - kMantissaBits + 1;  // -1074
  const std::int64_t dropped =
      std::max<std::int64_t>(64 - kMantissaBits, shift + kLowestBitExponent);
  if (dropped > 64) return false;  // below 2^-1075
  std::uint64_t kept = 0;
  bool roundUp = false;
  if (dropped == 64) {
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    roundUp = quotient > kHalf || (quotient == kHalf && belowIsNotZero);
  } else {
    kept = quotient >> dropped;
    const std::uint64_t rest = quotient & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    roundUp = rest > half || (rest == half && (belowIsNotZero || (kept & 1) != 0));
  }
  if (roundUp) ++kept;
  if (kept == 0) return false;

  // The bits are put together by hand: ldexp would set errno on an overflow.
  std::int64_t lowestBitExponent = dropped - shift;
  constexpr std::uint64_t kImplicitBit = std::uint64_t{1} << (kMantissaBits - 1);
  if (kept == kImplicitBit << 1) {  // rounding carried into a new bit
    kept >>= 1;
    ++lowestBitExponent;
  }
  std::uint64_t bits = kept;  // a subnormal: kept is worth 2^-1074 a unit
  if (kept >= kImplicitBit) {
    const std::int64_t biasedExponent = lowestBitExponent - kLowestBitExponent + 1;
    if (biasedExponent > 2046) return false;
    bits =
        (static_cast<std::uint64_t>(biasedExponent) << (kMantissaBits - 1)) | (kept - kImplicitBit);
  }
  magnitude = std::bit_cast<double>(bits);
  return true;
}

// "inf", "infinity" or "nan" with an optional "(letters, digits and _)", in any case.
bool ReadSpecial(const char* first, const char* last, bool negative, const char*& end,
                 double& value) {
  if (StartsWithIgnoringCase(first, last, "inf")) {
    end = StartsWithIgnoringCase(first + 3, last, "inity") ? first + 8 : first + 3;
    value = negative ? -std::numeric_limits<double>::infinity()
                     : std::numeric_limits<double>::infinity();
    return true;
  }
  if (StartsWithIgnoringCase(first, last, "nan")) {
    end = first + 3;
    if (end != last && *end == '(') {
      const char* close = std::find_if_not(end + 1, last, IsNanSequenceChar);
      if (close != last && *close == ')') end = close + 1;
    }
    value = std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    return true;
  }
  return false;
}

}  // namespace

std::from_chars_result DoubleFromChars(const char* first, const char* last, double& value) {
#if KALVORO_HAVE_STD_DOUBLE_FROM_CHARS
  return std::from_chars(first, last, value);
#else
  return DoubleFromCharsPortable(first, last, value);
#endif
}

std::from_chars_result DoubleFromCharsPortable(const char* first, const char* last, double& value) {
  const char* next = first;
  const bool negative = next != last && *next == '-';
  if (negative) ++next;

  const char* specialEnd = nullptr;
  if (ReadSpecial(next, last, negative, specialEnd, value)) return {specialEnd, std::errc()};

  DecimalDigits decimal;
  const char* digitsStart = next;
  for (; next != last && IsDigit(*next); ++next)
    decimal.Add(*next, false);
  bool anyDigit = next != digitsStart;
  if (next != last && *next == '.') {
    const char* fractionStart = ++next;
    for (; next != last && IsDigit(*next); ++next)
      decimal.Add(*next, true);
    anyDigit = anyDigit || next != fractionStart;
  }
  if (!anyDigit) return {first, std::errc::invalid_argument};

  // An exponent counts only with at least one digit; beyond any value that matters it is held
  // where it is, so that it cannot overflow.
  constexpr std::int64_t kExponentCap = 1'000'000'000'000;
  std::int64_t exponent = 0;
  if (next != last && (*next == 'e' || *next == 'E')) {
    const char* exponentDigit = next + 1;
    const bool exponentNegative = exponentDigit != last && *exponentDigit == '-';
    if (exponentDigit != last && (*exponentDigit == '-' || *exponentDigit == '+')) {
      ++exponentDigit;
    }
    if (exponentDigit != last && IsDigit(*exponentDigit)) {
      for (; exponentDigit != last && IsDigit(*exponentDigit); ++exponentDigit) {
        if (exponent < kExponentCap) exponent = exponent * 10 + (*exponentDigit - '0');
      }
      if (exponentNegative) exponent = -exponent;
      next = exponentDigit;
    }
  }
  decimal.Finish(exponent);

  double magnitude = 0;
  if (!decimal.Digits().empty() && !ReadExactOperands(decimal, magnitude) &&
      !RoundExactly(decimal, magnitude)) {
    return {next, std::errc::result_out_of_range};
  }
  value = negative ? -magnitude : magnitude;
  return {next, std::errc()};
}

}  // namespace kalvoro
