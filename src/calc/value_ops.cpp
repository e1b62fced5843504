#include "calc/value_ops.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "calc/double_from_chars.h"
#include "calc/value_text.h"

namespace kalvoro {
namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt16Max = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kInt16Min = std::numeric_limits<std::int16_t>::min();
constexpr std::uint64_t kLow32Mask = 0xFFFFFFFFu;

// --- Exact Currency arithmetic. No __int128: the code has to build with MSVC as well. ---

struct UInt128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

// Schoolbook multiplication on 32-bit halves. The middle column adds three numbers below 2^32, so
// it cannot overflow, and its upper half is the carry into the high word. With a = b = 2^32 only
// highHigh is nonzero, giving high 1 and low 0, which is 2^64.
UInt128 MultiplyWide(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLow = a & kLow32Mask;
  const std::uint64_t aHigh = a >> 32;
  const std::uint64_t bLow = b & kLow32Mask;
  const std::uint64_t bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t highHigh = aHigh * bHigh;
  const std::uint64_t middle = (lowLow >> 32) + (highLow & kLow32Mask) + (lowHigh & kLow32Mask);
  return {highHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32),
          ((middle & kLow32Mask) << 32) | (lowLow & kLow32Mask)};
}

// Long division by 32-bit limbs; returns the remainder.
std::uint32_t DivideInPlace(UInt128& value, std::uint32_t divisor) {
  const std::uint64_t limbs[4] = {value.high >> 32, value.high & kLow32Mask, value.low >> 32,
                                  value.low & kLow32Mask};
  std::uint64_t quotient[4] = {};
  std::uint64_t remainder = 0;
  for (int i = 0; i < 4; ++i) {
    // The remainder is below the 32-bit divisor, so the shifted value fits in 64 bits and each
    // quotient limb fits in 32, which lets the limbs be packed back without carries. The divisor
    // must not be zero.
    const std::uint64_t current = (remainder << 32) | limbs[i];
    quotient[i] = current / divisor;
    remainder = current % divisor;
  }
  value.high = (quotient[0] << 32) | quotient[1];
  value.low = (quotient[2] << 32) | quotient[3];
  return static_cast<std::uint32_t>(remainder);
}

// Negating after the cast to unsigned keeps the minimum valid: its magnitude 2^63 has no signed
// counterpart.
std::uint64_t Magnitude(std::int64_t v) {
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// The negative side of the range reaches one further than the positive side.
Currency CurrencyFromMagnitude(bool negative, std::uint64_t magnitude) {
  const std::uint64_t limit = static_cast<std::uint64_t>(kInt64Max) + (negative ? 1 : 0);
  if (magnitude > limit) Raise(ErrorNumber::Overflow);
  return {static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude)};
}

// The range is tested before adding because signed overflow is undefined. The sign of b selects
// the bound, so the subtraction inside the test cannot overflow either.
Currency AddCurrency(Currency a, Currency b) {
  if ((b.scaled > 0 && a.scaled > kInt64Max - b.scaled) ||
      (b.scaled < 0 && a.scaled < kInt64Min - b.scaled)) {
    Raise(ErrorNumber::Overflow);
  }
  return {a.scaled + b.scaled};
}

// The bounds are moved by b instead of negating b, which would fail for the minimum. With b at the
// minimum the first bound becomes -1, so any a from 0 up raises Overflow.
Currency SubtractCurrency(Currency a, Currency b) {
  if ((b.scaled < 0 && a.scaled > kInt64Max + b.scaled) ||
      (b.scaled > 0 && a.scaled < kInt64Min + b.scaled)) {
    Raise(ErrorNumber::Overflow);
  }
  return {a.scaled - b.scaled};
}

// The product of the scaled values carries the scale twice; one is divided out, ties to even.
Currency MultiplyCurrency(Currency a, Currency b) {
  // Signs are set aside so that rounding treats both sides of zero alike. For 1.5 * 2.5 the scaled
  // product is 15000 * 25000 = 375,000,000, and dividing by 10,000 leaves 37500, which is 3.75.
  UInt128 product = MultiplyWide(Magnitude(a.scaled), Magnitude(b.scaled));
  const std::uint32_t remainder = DivideInPlace(product, Currency::kScale);
  constexpr std::uint32_t kHalf = Currency::kScale / 2;
  // An exact half rounds up only when the quotient is odd: 0.0003 * 0.5 gives 1 remainder 5000 and
  // becomes 0.0002, while 0.0001 * 0.5 gives 0 remainder 5000 and stays 0.
  if (remainder > kHalf || (remainder == kHalf && (product.low & 1) != 0)) {
    if (++product.low == 0) ++product.high;
  }
  if (product.high != 0) Raise(ErrorNumber::Overflow);
  return CurrencyFromMagnitude((a.scaled < 0) != (b.scaled < 0), product.low);
}

// x * 10,000 is exact in a 64-bit significand (53 bits times 625 times 2^4), so rounding the
// exact product once gives what the extended-precision multiplication gives.
Currency CurrencyFromDouble(double x) {
  if (!std::isfinite(x)) Raise(ErrorNumber::Overflow);
  if (x == 0) return {0};
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(x), &exponent);
  // The fraction is at least 0.5 and below 1, so the significand is a whole number below 2^53, and
  // 625 times it stays below 2^63. The remaining factor 2^4 of 10,000 goes into the shift. For
  // 1.5, frexp gives 0.75 and exponent 1, the shift is -48, and the result is 0.75 * 2^5 * 625 =
  // 15000.
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const std::uint64_t times625 = significand * 625;
  const int shift = exponent - 53 + 4;
  std::uint64_t magnitude = 0;
  if (shift >= 0) {
    // This test comes first because a shift count of 64 or more is undefined. The next one
    // compares against the limit shifted right, so no bits are lost before the overflow is
    // noticed.
    if (shift >= 63) Raise(ErrorNumber::Overflow);
    if (times625 > (std::uint64_t{1} << 63) >> shift) Raise(ErrorNumber::Overflow);
    magnitude = times625 << shift;
  } else if (-shift < 64) {
    // At least one bit is dropped here, so the shift that forms the half is valid. 0.03125 scales
    // to 312.5 and rounds to the even 312; 0.09375 scales to 937.5 and rounds to 938.
    const int dropped = -shift;
    magnitude = times625 >> dropped;
    const std::uint64_t rest = times625 & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    if (rest > half || (rest == half && (magnitude & 1) != 0)) ++magnitude;
  }  // else: times625 < 2^63, less than half of 2^dropped, so it rounds to 0
  return CurrencyFromMagnitude(x < 0, magnitude);
}

// Correctly rounded: one division while the scaled value is exact as a double, otherwise the
// decimal form read back exactly (a plain division would round twice).
double CurrencyToDouble(Currency c) {
  // Up to 2^53 in magnitude each integer converts to double without rounding, so the division is
  // the only rounding step.
  constexpr std::int64_t kExactLimit = std::int64_t{1} << 53;
  if (c.scaled >= -kExactLimit && c.scaled <= kExactLimit) {
    return static_cast<double>(c.scaled) / static_cast<double>(Currency::kScale);
  }
  // The longest 64-bit integer takes 20 characters with its sign, so the digits and the
  // three-character exponent fit. The exponent undoes the scale: 9223372036854775807e-4 is the
  // largest Currency.
  char text[32];
  auto written = std::to_chars(text, text + sizeof text - 3, c.scaled);
  char* end = written.ptr;
  *end++ = 'e';
  *end++ = '-';
  *end++ = '4';
  double result = 0;
  DoubleFromChars(text, end, result);
  return result;
}

// Whole units, ties to even, in integer arithmetic.
std::int64_t RoundCurrency(Currency c) {
  // Division truncates toward zero and the rest takes the sign of the value, so at most one of the
  // two corrections below applies. 35000 gives 3 rest 5000 and becomes 4, -35000 becomes -4, and
  // 25000 stays 2.
  std::int64_t units = c.scaled / Currency::kScale;
  const std::int64_t rest = c.scaled % Currency::kScale;
  constexpr std::int64_t kHalf = Currency::kScale / 2;
  if (rest > kHalf || (rest == kHalf && (units & 1) != 0)) ++units;
  if (rest < -kHalf || (rest == -kHalf && (units & 1) != 0)) --units;
  return units;
}

// Whole kinds fall through to the integer range test at the end, while floating kinds are tested
// as doubles and return early, since casting an out-of-range double is undefined. The bounds have
// to be exact as doubles, as the 32-bit ones are; the 64-bit maximum would round up to 2^63 and
// let that value through.
std::int64_t RoundToRange(const Value& v, std::int64_t min, std::int64_t max) {
  std::int64_t whole = 0;
  switch (v.Kind()) {
    case VarKind::Empty:
      break;
    case VarKind::Null:
      Raise(ErrorNumber::InvalidUseOfNull);
    case VarKind::Boolean:
      whole = v.BooleanValue() ? -1 : 0;
      break;
    case VarKind::Integer:
      whole = v.IntegerValue();
      break;
    case VarKind::Long:
      whole = v.LongValue();
      break;
    case VarKind::Currency:
      whole = RoundCurrency(v.CurrencyValue());
      break;
    case VarKind::Single:
    case VarKind::Double:
    case VarKind::String: {
      const double rounded = RoundHalfEven(ToDouble(v));
      // Written so that NaN fails as well.
      if (!(rounded >= static_cast<double>(min) && rounded <= static_cast<double>(max))) {
        Raise(ErrorNumber::Overflow);
      }
      return static_cast<std::int64_t>(rounded);
    }
  }
  if (whole < min || whole > max) Raise(ErrorNumber::Overflow);
  return whole;
}

// --- Operands and results of the arithmetic. ---

// An operand as the arithmetic ranks it: Empty and Boolean count as Integer, a String (parsed) as
// Double. Callers let Null win before they build one.
struct Operand {
  // Tells which of the fields below holds the number; the others stay zero. Unless the rank is
  // known, read an operand through OperandDouble or OperandCurrency.
  VarKind rank = VarKind::Integer;
  std::int32_t whole = 0;  // Integer, Long
  double real = 0;         // Single (widened exactly), Double
  Currency currency;
};

// Empty keeps the defaults and so acts as Integer 0. A String is parsed here, so text that is no
// number raises before any arithmetic starts.
Operand ToOperand(const Value& v) {
  Operand operand;
  switch (v.Kind()) {
    case VarKind::Empty:
      break;
    case VarKind::Null:
      Raise(ErrorNumber::InvalidUseOfNull);
    case VarKind::Boolean:
      operand.whole = v.BooleanValue() ? -1 : 0;
      break;
    case VarKind::Integer:
      operand.whole = v.IntegerValue();
      break;
    case VarKind::Long:
      operand.rank = VarKind::Long;
      operand.whole = v.LongValue();
      break;
    case VarKind::Single:
      operand.rank = VarKind::Single;
      operand.real = v.SingleValue();
      break;
    case VarKind::Double:
      operand.rank = VarKind::Double;
      operand.real = v.DoubleValue();
      break;
    case VarKind::String:
      operand.rank = VarKind::Double;
      operand.real = ParseNumber(v.StringValue());
      break;
    case VarKind::Currency:
      operand.rank = VarKind::Currency;
      operand.currency = v.CurrencyValue();
      break;
  }
  return operand;
}

double OperandDouble(const Operand& operand) {
  switch (operand.rank) {
    case VarKind::Single:
    case VarKind::Double:
      return operand.real;
    case VarKind::Currency:
      return CurrencyToDouble(operand.currency);
    default:
      return operand.whole;
  }
}

// A Single or Double is rounded to four decimals and may raise Overflow. The whole kinds cannot:
// 2^31 * 10,000 is far inside 64 bits.
Currency OperandCurrency(const Operand& operand) {
  switch (operand.rank) {
    case VarKind::Single:
    case VarKind::Double:
      return CurrencyFromDouble(operand.real);
    case VarKind::Currency:
      return operand.currency;
    default:
      return {std::int64_t{operand.whole} * Currency::kScale};
  }
}

bool Either(const Operand& a, const Operand& b, VarKind kind) {
  return a.rank == kind || b.rank == kind;
}

// Infinity and NaN both become Overflow, so the callers that hand over a raw library result, such
// as Exp of 1000, need no range test of their own.
Value DoubleResult(double result) {
  if (!std::isfinite(result)) Raise(ErrorNumber::Overflow);
  return Value::Double(result);
}

// Rounding a double to float is the same as computing in float for + - * / (53 >= 2 * 24 + 2
// bits). A result that float cannot hold moves up to Double.
Value SingleResult(double result) {
  // The limit itself counts as overflowing, because a tie between the largest float and 2^128
  // rounds up. An infinite result also takes this branch and raises Overflow in DoubleResult.
  constexpr double kFirstOverflowing = 0x1.ffffffp127;  // halfway from FLT_MAX to 2^128
  if (std::fabs(result) >= kFirstOverflowing) return DoubleResult(result);
  return Value::Single(static_cast<float>(result));
}

// Overflow moves the result up one kind: Integer to Long, Long to Double.
Value WholeResult(std::int64_t result, VarKind kind) {
  // 200 * 200 as Integers is 40000 and comes back as a Long; Long 2147483647 + 1 comes back as a
  // Double. Results are not narrowed: a Long kind stays Long however small the number is.
  if (kind == VarKind::Integer && result >= kInt16Min && result <= kInt16Max) {
    return Value::Integer(static_cast<std::int16_t>(result));
  }
  if (result >= kInt32Min && result <= kInt32Max) {
    return Value::Long(static_cast<std::int32_t>(result));
  }
  return DoubleResult(static_cast<double>(result));
}

enum class Arithmetic { Add, Subtract, Multiply };

template <typename T>
T Apply(Arithmetic op, T a, T b) {
  switch (op) {
    case Arithmetic::Add:
      return a + b;
    case Arithmetic::Subtract:
      return a - b;
    case Arithmetic::Multiply:
      return a * b;
  }
  return a;
}

// The kind has to come from AddKind or MultiplyKind for these operands. The whole branch reads the
// whole field directly, which is right only because those functions pick Integer or Long when
// neither operand ranks as a real or Currency.
Value Combine(Arithmetic op, const Operand& a, const Operand& b, VarKind kind) {
  switch (kind) {
    case VarKind::Integer:
    case VarKind::Long:
      // Two 32-bit operands cannot overflow 64 bits.
      return WholeResult(Apply<std::int64_t>(op, a.whole, b.whole), kind);
    case VarKind::Single:
      return SingleResult(Apply(op, OperandDouble(a), OperandDouble(b)));
    case VarKind::Currency: {
      // Both sides are converted before the operation, so a Double outside the Currency range
      // raises Overflow here: Currency 1 + Double 1e15 fails although a Double could hold the sum.
      const Currency x = OperandCurrency(a);
      const Currency y = OperandCurrency(b);
      switch (op) {
        case Arithmetic::Add:
          return Value::FromCurrency(AddCurrency(x, y));
        case Arithmetic::Subtract:
          return Value::FromCurrency(SubtractCurrency(x, y));
        case Arithmetic::Multiply:
          return Value::FromCurrency(MultiplyCurrency(x, y));
      }
      break;
    }
    default:
      break;
  }
  return DoubleResult(Apply(op, OperandDouble(a), OperandDouble(b)));
}

// The order of the tests is the ranking, with Currency on top. BinaryTextToValue relies on it:
// adding a String digit to its Currency total leaves a Currency, not a Double. Single with Long
// goes to Double because a float's 24 bits cannot hold every Long.
VarKind AddKind(const Operand& a, const Operand& b) {
  if (Either(a, b, VarKind::Currency)) return VarKind::Currency;
  if (Either(a, b, VarKind::Double)) return VarKind::Double;
  if (Either(a, b, VarKind::Single)) {
    return Either(a, b, VarKind::Long) ? VarKind::Double : VarKind::Single;
  }
  if (Either(a, b, VarKind::Long)) return VarKind::Long;
  return VarKind::Integer;
}

// Unlike add, Double beats Currency, and Single with Currency is Double.
VarKind MultiplyKind(const Operand& a, const Operand& b) {
  // Currency 2 * Single 1.5 is therefore Double 3, while their sum is Currency 3.5. Currency with
  // Integer or Long stays Currency, which keeps the doubling in BinaryTextToValue exact.
  if (Either(a, b, VarKind::Double)) return VarKind::Double;
  if (Either(a, b, VarKind::Single)) {
    const bool wide = Either(a, b, VarKind::Long) || Either(a, b, VarKind::Currency);
    return wide ? VarKind::Double : VarKind::Single;
  }
  if (Either(a, b, VarKind::Currency)) return VarKind::Currency;
  if (Either(a, b, VarKind::Long)) return VarKind::Long;
  return VarKind::Integer;
}

Value AddOrSubtract(Arithmetic op, const Value& left, const Value& right) {
  if (left.IsNull() || right.IsNull()) return Value::Null();
  // Only addition treats text specially. "1" + "2" is the String "12", but "1" - "2" is the Double
  // -1, and "1" + Integer 2 is the Double 3. Text plus Empty returns the text unparsed, so it need
  // not be a number.
  if (op == Arithmetic::Add) {
    const bool leftText = left.Kind() == VarKind::String;
    const bool rightText = right.Kind() == VarKind::String;
    if (leftText && rightText) return Value::String(left.StringValue() + right.StringValue());
    if (leftText && right.IsEmpty()) return left;
    if (rightText && left.IsEmpty()) return right;
  }
  const Operand a = ToOperand(left);
  const Operand b = ToOperand(right);
  return Combine(op, a, b, AddKind(a, b));
}

enum class WholePart { Abs, Fix, Int };

template <typename T>
T FloatWholePart(WholePart part, T x) {
  switch (part) {
    case WholePart::Abs:
      return std::fabs(x);
    case WholePart::Fix:
      return std::trunc(x);
    case WholePart::Int:
      return std::floor(x);
  }
  return x;
}

// Fix and Int leave an integer as it is; Abs has no positive counterpart for the minimum.
template <typename T>
T IntegerWholePart(WholePart part, T x) {
  // Unlike the operators, this does not widen: Abs of Integer -32768 raises Overflow instead of
  // giving a Long. The minimum is tested before the negation, which would overflow for a 32-bit
  // type.
  if (part != WholePart::Abs || x >= 0) return x;
  if (x == std::numeric_limits<T>::min()) Raise(ErrorNumber::Overflow);
  return static_cast<T>(-x);
}

Currency CurrencyWholePart(WholePart part, Currency c) {
  switch (part) {
    case WholePart::Abs:
      return CurrencyFromMagnitude(false, Magnitude(c.scaled));
    case WholePart::Fix:
      // The remainder has the sign of the value, so subtracting it moves toward zero: -25000
      // becomes -20000.
      return {c.scaled - c.scaled % Currency::kScale};
    case WholePart::Int: {
      const Currency truncated{c.scaled - c.scaled % Currency::kScale};
      // A negative value with a fraction goes one unit further down: -2.5 truncates to -2 and
      // becomes -3. SubtractCurrency raises Overflow where that unit leaves the range, as it does
      // for the lowest Currency.
      if (c.scaled >= 0 || truncated == c) return truncated;
      return SubtractCurrency(truncated, {Currency::kScale});
    }
  }
  return c;
}

// Null passes through unchanged instead of raising.
Value ApplyWholePart(WholePart part, const Value& v) {
  switch (v.Kind()) {
    case VarKind::Null:
      return v;
    case VarKind::Empty:
      return Value::Integer(0);
    case VarKind::Boolean:
      // The type is spelled out because the conditional yields an int, which would otherwise
      // select the wrong instance. True counts as -1, so Abs gives 1 and Int gives -1.
      return Value::Integer(IntegerWholePart<std::int16_t>(part, v.BooleanValue() ? -1 : 0));
    case VarKind::Integer:
      return Value::Integer(IntegerWholePart(part, v.IntegerValue()));
    case VarKind::Long:
      return Value::Long(IntegerWholePart(part, v.LongValue()));
    case VarKind::Single:
      return Value::Single(FloatWholePart(part, v.SingleValue()));
    case VarKind::Double:
      return Value::Double(FloatWholePart(part, v.DoubleValue()));
    case VarKind::Currency:
      return Value::FromCurrency(CurrencyWholePart(part, v.CurrencyValue()));
    case VarKind::String:
      return Value::Double(FloatWholePart(part, ParseNumber(v.StringValue())));
  }
  return v;
}

}  // namespace

Value Add(const Value& left, const Value& right) {
  return AddOrSubtract(Arithmetic::Add, left, right);
}

Value Subtract(const Value& left, const Value& right) {
  return AddOrSubtract(Arithmetic::Subtract, left, right);
}

Value Multiply(const Value& left, const Value& right) {
  if (left.IsNull() || right.IsNull()) return Value::Null();
  const Operand a = ToOperand(left);
  const Operand b = ToOperand(right);
  return Combine(Arithmetic::Multiply, a, b, MultiplyKind(a, b));
}

Value Divide(const Value& left, const Value& right) {
  if (left.IsNull() || right.IsNull()) return Value::Null();
  const Operand a = ToOperand(left);
  const Operand b = ToOperand(right);
  const double dividend = OperandDouble(a);
  const double divisor = OperandDouble(b);
  // Must precede the division. 0 / 0 raises Overflow, 5 / 0 raises DivisionByZero.
  if (divisor == 0) Raise(dividend == 0 ? ErrorNumber::Overflow : ErrorNumber::DivisionByZero);
  const auto singleOrInteger = [](const Operand& o) {
    return o.rank == VarKind::Single || o.rank == VarKind::Integer;
  };
  const double quotient = dividend / divisor;
  // The quotient is Single only when one operand is Single and the other is Single or ranks as
  // Integer. Everything else is Double, so Integer 6 / 3 is Double 2 and dividing two Currency
  // values also gives a Double.
  if (Either(a, b, VarKind::Single) && singleOrInteger(a) && singleOrInteger(b)) {
    return SingleResult(quotient);
  }
  return DoubleResult(quotient);
}

// Both operands are rounded to whole numbers first, so 7.5 Mod 2 is 8 Mod 2, which is 0, and a
// divisor of 0.5 rounds to 0 and raises DivisionByZero. -7 Mod 3 is -1.
Value Remainder(const Value& left, const Value& right) {
  if (left.IsNull() || right.IsNull()) return Value::Null();
  // 64 bits, so that -2147483648 Mod -1 is no overflow.
  const std::int64_t dividend = ToLong(left);
  const std::int64_t divisor = ToLong(right);
  if (divisor == 0) Raise(ErrorNumber::DivisionByZero);
  const std::int64_t remainder = dividend % divisor;  // the sign of the dividend
  // Empty is not included here, so Empty with an Integer gives a Long, although Add ranks Empty as
  // Integer. The narrowing below loses nothing, since the remainder is smaller in magnitude than a
  // 16-bit divisor.
  const auto integerLike = [](const Value& v) {
    return v.Kind() == VarKind::Integer || v.Kind() == VarKind::Boolean;
  };
  if (integerLike(left) && integerLike(right)) {
    return Value::Integer(static_cast<std::int16_t>(remainder));
  }
  return Value::Long(static_cast<std::int32_t>(remainder));
}

Value Power(const Value& left, const Value& right) {
  if (left.IsNull() || right.IsNull()) return Value::Null();
  const double base = ToDouble(left);
  const double exponent = ToDouble(right);
  // These cases are caught before std::pow, whose NaN or infinity would otherwise surface as
  // Overflow instead of InvalidCall. 0 ^ 0 passes both tests and gives 1.
  if (base < 0 && exponent != std::trunc(exponent)) Raise(ErrorNumber::InvalidCall);
  if (base == 0 && exponent < 0) Raise(ErrorNumber::InvalidCall);
  return DoubleResult(std::pow(base, exponent));
}

Value Abs(const Value& v) {
  return ApplyWholePart(WholePart::Abs, v);
}
Value Fix(const Value& v) {
  return ApplyWholePart(WholePart::Fix, v);
}
Value Int(const Value& v) {
  return ApplyWholePart(WholePart::Int, v);
}

Value Atn(const Value& v) {
  return DoubleResult(std::atan(ToDouble(v)));
}
Value Cos(const Value& v) {
  return DoubleResult(std::cos(ToDouble(v)));
}
Value Exp(const Value& v) {
  return DoubleResult(std::exp(ToDouble(v)));
}
Value Sin(const Value& v) {
  return DoubleResult(std::sin(ToDouble(v)));
}
Value Tan(const Value& v) {
  return DoubleResult(std::tan(ToDouble(v)));
}

Value Log(const Value& v) {
  const double x = ToDouble(v);
  // Negated so that NaN is refused together with zero and negative numbers.
  if (!(x > 0)) Raise(ErrorNumber::InvalidCall);
  return DoubleResult(std::log(x));
}

Value Sqr(const Value& v) {
  const double x = ToDouble(v);
  if (x < 0) Raise(ErrorNumber::InvalidCall);
  return DoubleResult(std::sqrt(x));
}

// Text is not parsed, so the String "0" gives false and malformed text raises nothing. Both
// floating-point zeros count as zero.
bool EqualsZero(const Value& v) {
  switch (v.Kind()) {
    case VarKind::Empty:
      return true;
    case VarKind::Null:
    case VarKind::String:
      return false;
    case VarKind::Boolean:
      return !v.BooleanValue();
    case VarKind::Integer:
      return v.IntegerValue() == 0;
    case VarKind::Long:
      return v.LongValue() == 0;
    case VarKind::Single:
      return v.SingleValue() == 0;
    case VarKind::Double:
      return v.DoubleValue() == 0;
    case VarKind::Currency:
      return v.CurrencyValue().scaled == 0;
  }
  return false;
}

bool LessThanZero(const Value& v) {
  switch (v.Kind()) {
    case VarKind::Empty:
    case VarKind::Null:
    case VarKind::String:
      return false;
    case VarKind::Boolean:
      return v.BooleanValue();  // True is -1
    case VarKind::Integer:
      return v.IntegerValue() < 0;
    case VarKind::Long:
      return v.LongValue() < 0;
    case VarKind::Single:
      return v.SingleValue() < 0;
    case VarKind::Double:
      return v.DoubleValue() < 0;
    case VarKind::Currency:
      return v.CurrencyValue().scaled < 0;
  }
  return false;
}

// Exact for every numeric kind except Currency, which is rounded once to the nearest double.
double ToDouble(const Value& v) {
  switch (v.Kind()) {
    case VarKind::Empty:
      return 0;
    case VarKind::Null:
      Raise(ErrorNumber::InvalidUseOfNull);
    case VarKind::Boolean:
      return v.BooleanValue() ? -1 : 0;
    case VarKind::Integer:
      return v.IntegerValue();
    case VarKind::Long:
      return v.LongValue();
    case VarKind::Single:
      return v.SingleValue();
    case VarKind::Double:
      return v.DoubleValue();
    case VarKind::Currency:
      return CurrencyToDouble(v.CurrencyValue());
    case VarKind::String:
      return ParseNumber(v.StringValue());
  }
  return 0;
}

Currency ToCurrency(const Value& v) {
  switch (v.Kind()) {
    case VarKind::Empty:
      return {0};
    case VarKind::Null:
      Raise(ErrorNumber::InvalidUseOfNull);
    case VarKind::Boolean:
      return {v.BooleanValue() ? -Currency::kScale : 0};
    case VarKind::Integer:
      return {std::int64_t{v.IntegerValue()} * Currency::kScale};
    case VarKind::Long:
      return {std::int64_t{v.LongValue()} * Currency::kScale};
    case VarKind::Currency:
      return v.CurrencyValue();
    case VarKind::Single:
    case VarKind::Double:
    case VarKind::String:
      return CurrencyFromDouble(ToDouble(v));
  }
  return {0};
}

// The narrowing cast is lossless because RoundToRange has already raised Overflow for anything
// outside 32 bits. ToBinaryText gets its upper limit from this.
std::int32_t ToLong(const Value& v) {
  return static_cast<std::int32_t>(RoundToRange(v, kInt32Min, kInt32Max));
}

double RoundHalfEven(double x) {
  // NaN and infinities are handed back unchanged; RoundToRange then turns them into Overflow.
  if (!std::isfinite(x)) return x;
  const double truncated = std::trunc(x);
  const double excess = std::fabs(x - truncated);  // exact (Sterbenz), unlike x - floor(x)
  // For 3.5 the truncated part 3 is odd and the result is 4; for 4.5 it is even and stays 4. The
  // step takes the sign of x, so -3.5 gives -4.
  if (excess > 0.5 || (excess == 0.5 && std::fmod(truncated, 2.0) != 0)) {
    return truncated + std::copysign(1.0, x);
  }
  return truncated;
}

}  // namespace kalvoro
