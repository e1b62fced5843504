/*
 * Checks the arithmetic, functions and conversions on Value with tables of operands and expected
 * results. Rows are built with short factory helpers, and the binary operators run through
 * ExpectResults or ExpectErrors, which label each row with Describe so that a failure names its
 * operands. The tables pin down the kind of a result as well as its number, the step to a wider
 * kind on overflow, and rounding with ties to even. Two tests compare against wider arithmetic on
 * pseudo-random input, and these run only where the compiler offers the wider type.
 */
#include "calc/value_ops.h"

#include <gtest/gtest.h>

#include "support/expect_error.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calc/value.h"

namespace kalvoro {
namespace {

// Currency limits are in scaled units of 1/10000, so this maximum stands for 922337203685477.5807.
constexpr std::int64_t kCurrencyMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kCurrencyMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int32_t kLongMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kLongMax = std::numeric_limits<std::int32_t>::max();
// Equals 2^128 - 2^104. Neighbouring floats just below it are 2^104 apart, which the Single
// overflow rows of AddTest depend on.
constexpr float kSingleMax = std::numeric_limits<float>::max();

// These helpers fix the kind of a table entry by name, so that Integer(5) and Long(5) stay
// distinct rows although both hold 5.
Value Integer(std::int16_t v) {
  return Value::Integer(v);
}
Value Long(std::int32_t v) {
  return Value::Long(v);
}
Value Single(float v) {
  return Value::Single(v);
}
Value Double(double v) {
  return Value::Double(v);
}
Value Text(const char16_t* v) {
  return Value::String(v);
}
Value Boolean(bool v) {
  return Value::Boolean(v);
}
// Currency by its scaled value: Cy(35000) is 3.5.
Value Cy(std::int64_t scaled) {
  return Value::FromCurrency({scaled});
}

// For floating-point types to_chars writes the shortest digits that read back as the same value,
// so two neighbouring doubles never print alike in a failure message. It adds no terminating zero,
// hence the string is cut at written.ptr. The 64 characters are ample for the integers and floats
// passed here.
template <typename T>
std::string Shortest(T v) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, v);
  return std::string(text, written.ptr);
}

// Builds the label used in failure messages: the kind's name, then the value. Currency is shown by
// its scaled integer, so 3.5 reads 35000e-4 and no rounding can hide a difference of one unit.
std::string Describe(const Value& v) {
  std::string text(KindName(v.Kind()));
  switch (v.Kind()) {
    case VarKind::Integer:
      return text + " " + Shortest(v.IntegerValue());
    case VarKind::Long:
      return text + " " + Shortest(v.LongValue());
    case VarKind::Single:
      return text + " " + Shortest(v.SingleValue());
    case VarKind::Double:
      return text + " " + Shortest(v.DoubleValue());
    case VarKind::Currency:
      return text + " " + Shortest(v.CurrencyValue().scaled) + "e-4";
    case VarKind::String:
      // Narrows each UTF-16 unit to a char, which keeps the text readable only for ASCII, as all
      // the strings in these tables are.
      return text + " \"" + std::string(v.StringValue().begin(), v.StringValue().end()) + "\"";
    case VarKind::Boolean:
      return text + (v.BooleanValue() ? " True" : " False");
    // Reached for kinds without a value to print, such as Empty and Null, where the name says it
    // all.
    default:
      return text;
  }
}

using BinaryOperation = Value (*)(const Value&, const Value&);

struct BinaryCase {
  Value left;
  Value right;
  Value expected;
};

// Runs one operation over a whole table. The expectations are non-fatal, so one wrong row does not
// stop the rows after it from being checked.
void ExpectResults(BinaryOperation operation, const std::vector<BinaryCase>& cases) {
  for (const BinaryCase& c : cases) {
    // Stays in force until the end of the iteration, so it labels each failure with the operands
    // of its own row.
    SCOPED_TRACE(Describe(c.left) + " with " + Describe(c.right));
    const Value result = operation(c.left, c.right);
    // Compares Value with Value rather than converting both to a number first, so the expected
    // entry has to be written in the kind the operation should return.
    EXPECT_TRUE(Identical(result, c.expected))
        << "got " << Describe(result) << ", expected " << Describe(c.expected);
  }
}

struct BinaryErrorCase {
  Value left;
  Value right;
  ErrorNumber expected;
};

// Counterpart of ExpectResults for operands that must fail. The operation's result is dropped
// inside the lambda, as only the error number counts.
void ExpectErrors(BinaryOperation operation, const std::vector<BinaryErrorCase>& cases) {
  for (const BinaryErrorCase& c : cases) {
    SCOPED_TRACE(Describe(c.left) + " with " + Describe(c.right));
    ExpectError(c.expected, [&] { operation(c.left, c.right); });
  }
}

// Rules are tried in order. Two strings join, and so do a string and Empty. Otherwise Currency
// ranks above Double here, so 1 as Currency plus 2.5 as Double gives Currency 3.5, scaled 35000. A
// string beside a number is read as Double: "12" + 4 is 16. Single with Long goes to Double, but
// Single with Integer, Boolean or Empty stays Single. True counts as -1, so True + True is Integer
// -2.
TEST(AddTest, ResultKindsFollowTheFirstMatchingRow) {
  ExpectResults(Add, {
                         {Text(u"12"), Text(u"12"), Text(u"1212")},
                         {Text(u"ab"), Value(), Text(u"ab")},
                         {Value(), Text(u"ab"), Text(u"ab")},
                         {Cy(10000), Double(2.5), Cy(35000)},
                         {Integer(2), Cy(5), Cy(20005)},
                         {Cy(10000), Text(u"1.5"), Cy(25000)},
                         {Single(0.5f), Cy(10000), Cy(15000)},
                         {Text(u"12"), Integer(4), Double(16)},
                         {Boolean(true), Text(u"1"), Double(0)},
                         {Double(0.5), Integer(1), Double(1.5)},
                         {Single(0.5f), Long(5), Double(5.5)},
                         {Single(0.5f), Text(u"1"), Double(1.5)},
                         {Single(0.5f), Single(0.25f), Single(0.75f)},
                         {Integer(1), Single(0.5f), Single(1.5f)},
                         {Single(0.5f), Boolean(true), Single(-0.5f)},
                         {Value(), Single(0.5f), Single(0.5f)},
                         {Long(5), Integer(1), Long(6)},
                         {Boolean(true), Long(5), Long(4)},
                         {Long(5), Value(), Long(5)},
                         {Integer(5), Boolean(true), Integer(4)},
                         {Boolean(true), Boolean(true), Integer(-2)},
                         {Value(), Value(), Integer(0)},
                     });
}

// Null is decided before the other rules: beside "abc" it neither joins nor raises a type
// mismatch, and beside Empty it does not turn into 0.
TEST(AddTest, NullWins) {
  ExpectResults(Add, {
                         {Value::Null(), Integer(1), Value::Null()},
                         {Text(u"abc"), Value::Null(), Value::Null()},
                         {Value::Null(), Value(), Value::Null()},
                     });
}

// A result at a kind's limit keeps the kind; one past moves up (Currency has no kind above).
TEST(AddTest, OverflowMovesUpOneKind) {
  // Each limit is tested from both sides, at the last sum that fits and the first that does not.
  // For Single, the sum of kSingleMax and 2^102 lies a quarter step above the maximum and rounds
  // back to it. Adding 2^103 is exactly half a step, and the tie goes to 2^128, which float cannot
  // hold, so the result becomes Double.
  ExpectResults(Add,
                {
                    {Integer(32766), Integer(1), Integer(32767)},
                    {Integer(32767), Integer(1), Long(32768)},
                    {Integer(-32767), Integer(-1), Integer(-32768)},
                    {Integer(-32768), Integer(-1), Long(-32769)},
                    {Long(kLongMax - 1), Integer(1), Long(kLongMax)},
                    {Long(kLongMax), Integer(1), Double(2147483648.0)},
                    {Long(kLongMin + 1), Boolean(true), Long(kLongMin)},
                    {Long(kLongMin), Boolean(true), Double(-2147483649.0)},
                    {Cy(kCurrencyMax - 1), Cy(1), Cy(kCurrencyMax)},
                    {Cy(kCurrencyMin + 1), Cy(-1), Cy(kCurrencyMin)},
                    {Cy(kCurrencyMax - 50000), Integer(5), Cy(kCurrencyMax)},
                    {Integer(32767), Integer(32767), Long(65534)},
                    {Integer(-32768), Boolean(true), Long(-32769)},
                    {Long(2147483647), Long(2147483647), Double(4294967294)},
                    {Single(3e38f), Single(3e38f), Double(double{3e38f} * 2)},
                    // Single overflows exactly when the sum rounds to infinity in float.
                    {Single(kSingleMax), Single(0x1p102f), Single(kSingleMax)},
                    {Single(kSingleMax), Single(0x1p103f), Double(double{kSingleMax} + 0x1p103)},
                });
}

// Currency has nowhere to move up to, so one unit too many is an error. kCurrencyMax - 49999 plus
// 5, which is 50000 units, passes the maximum by one, whereas the table above lets kCurrencyMax -
// 50000 through. Double is the top of the other chain: 1.7e308 twice is beyond its range.
TEST(AddTest, Errors) {
  ExpectErrors(Add, {
                        {Cy(kCurrencyMax), Cy(1), ErrorNumber::Overflow},
                        {Cy(kCurrencyMin), Cy(-1), ErrorNumber::Overflow},
                        {Cy(kCurrencyMax - 49999), Integer(5), ErrorNumber::Overflow},
                        {Cy(kCurrencyMin + 9999), Boolean(true), ErrorNumber::Overflow},
                        {Cy(0), Double(1e300), ErrorNumber::Overflow},
                        {Double(1.7e308), Double(1.7e308), ErrorNumber::Overflow},
                        {Text(u"abc"), Integer(1), ErrorNumber::TypeMismatch},
                    });
}

// Unlike Add, Subtract has no text form: "12" - "2" is Double 10, and a string with Empty is
// numeric too. The remaining kinds follow the same ranking as in Add. Subtracting True adds 1, so
// Long 5 - True is 6. Cy(-1) minus the Currency maximum lands exactly on the minimum and must
// still be accepted.
TEST(SubtractTest, ResultKinds) {
  ExpectResults(Subtract, {
                              {Text(u"12"), Text(u"2"), Double(10)},
                              {Text(u"12"), Value(), Double(12)},
                              {Value(), Text(u"12"), Double(-12)},
                              {Cy(35000), Double(1), Cy(25000)},
                              {Single(0.5f), Long(1), Double(-0.5)},
                              {Single(0.5f), Integer(1), Single(-0.5f)},
                              {Long(5), Boolean(true), Long(6)},
                              {Integer(5), Boolean(true), Integer(6)},
                              {Value(), Value(), Integer(0)},
                              {Integer(-32767), Integer(1), Integer(-32768)},
                              {Integer(-32768), Integer(1), Long(-32769)},
                              {Integer(32766), Integer(-1), Integer(32767)},
                              {Integer(32767), Integer(-1), Long(32768)},
                              {Long(kLongMin + 1), Integer(1), Long(kLongMin)},
                              {Long(kLongMin), Integer(1), Double(-2147483649.0)},
                              {Long(kLongMax - 1), Integer(-1), Long(kLongMax)},
                              {Long(kLongMax), Integer(-1), Double(2147483648.0)},
                              {Cy(kCurrencyMin + 1), Cy(1), Cy(kCurrencyMin)},
                              {Cy(kCurrencyMax - 1), Cy(-1), Cy(kCurrencyMax)},
                              {Cy(-1), Cy(kCurrencyMax), Cy(kCurrencyMin)},
                              {Value::Null(), Integer(1), Value::Null()},
                          });
}

TEST(SubtractTest, Errors) {
  // Zero minus the Currency minimum would be 2^63 units, one above the maximum, so the right
  // operand cannot simply be negated in 64 bits. Cy(-2) minus the maximum is the first difference
  // that falls below the minimum.
  ExpectErrors(Subtract, {
                             {Cy(kCurrencyMin), Cy(1), ErrorNumber::Overflow},
                             {Cy(kCurrencyMax), Cy(-1), ErrorNumber::Overflow},
                             {Cy(0), Cy(kCurrencyMin), ErrorNumber::Overflow},
                             {Cy(-2), Cy(kCurrencyMax), ErrorNumber::Overflow},
                             {Double(-1.7e308), Double(1.7e308), ErrorNumber::Overflow},
                             {Integer(1), Text(u"x"), ErrorNumber::TypeMismatch},
                         });
}

// The ranking differs from Add and Subtract: Currency with Double or a string gives Double here,
// and Single with Currency also gives Double. Currency survives only beside Currency, Long,
// Integer, Boolean or Empty. The scaled product has to be divided by 10000 once: 1.5 * 1.5 is
// 15000 * 15000 = 225000000, which becomes 22500, or 2.25. Null times 0 is still Null.
TEST(MultiplyTest, ResultKindsRankDoubleAboveCurrency) {
  ExpectResults(Multiply, {
                              {Cy(20000), Double(3.0), Double(6)},
                              {Cy(20000), Text(u"3"), Double(6)},
                              {Text(u"2"), Text(u"3"), Double(6)},
                              {Single(0.5f), Long(3), Double(1.5)},
                              {Single(0.5f), Cy(30000), Double(1.5)},
                              {Single(0.5f), Single(3.0f), Single(1.5f)},
                              {Integer(3), Single(0.5f), Single(1.5f)},
                              {Value(), Single(0.5f), Single(0)},
                              {Cy(15000), Cy(15000), Cy(22500)},
                              {Cy(15000), Long(3), Cy(45000)},
                              {Integer(3), Cy(15000), Cy(45000)},
                              {Cy(15000), Boolean(true), Cy(-15000)},
                              {Cy(15000), Value(), Cy(0)},
                              {Long(3), Integer(4), Long(12)},
                              {Boolean(true), Integer(4), Integer(-4)},
                              {Value(), Value(), Integer(0)},
                              {Value::Null(), Integer(0), Value::Null()},
                          });
}

TEST(MultiplyTest, OverflowMovesUpOneKind) {
  // The pairs hit the limits exactly: 7 * 4681 is 32767 and stays Integer, while 128 * 256 is
  // 32768 and becomes Long. The negative side reaches one further, so -128 * 256 stays Integer and
  // -65536 * 32768 stays Long. The Single row widens 1e30f itself instead of writing 1e60, because
  // the float is not exactly 1e30.
  ExpectResults(Multiply, {
                              {Integer(7), Integer(4681), Integer(32767)},
                              {Integer(128), Integer(256), Long(32768)},
                              {Integer(-128), Integer(256), Integer(-32768)},
                              {Integer(-32768), Integer(-1), Long(32768)},
                              {Integer(32767), Integer(32767), Long(1073676289)},
                              {Long(-65536), Long(32768), Long(kLongMin)},
                              {Long(65536), Long(32768), Double(2147483648.0)},
                              {Long(kLongMin), Integer(-1), Double(2147483648.0)},
                              {Long(65536), Long(65536), Double(4294967296.0)},
                              {Long(kLongMin), Long(kLongMin), Double(4611686018427387904.0)},
                              {Single(1e30f), Single(1e30f), Double(double{1e30f} * 1e30f)},
                          });
}

// The raw product is in units of 1/100000000 and is rounded back to 1/10000. Cy(1) * Cy(5000) is
// 5000 / 10000 = 0.5 units, a tie that goes to the even 0, while Cy(3) * Cy(5000) is 1.5 and goes
// to 2. The rows at the limits need an intermediate wider than 64 bits even though their results
// fit.
TEST(MultiplyTest, CurrencyProductRoundsTiesToEven) {
  ExpectResults(Multiply, {
                              {Cy(1), Cy(5000), Cy(0)},  // 0.00005
                              {Cy(3), Cy(5000), Cy(2)},  // 0.00015
                              {Cy(-3), Cy(5000), Cy(-2)},
                              {Cy(5), Cy(-5000), Cy(-2)},
                              {Cy(7), Cy(1000), Cy(1)},    // 0.00007
                              {Cy(4), Cy(1000), Cy(0)},    // 0.00004
                              {Cy(-6), Cy(1000), Cy(-1)},  // -0.00006
                              {Cy(kCurrencyMax), Cy(10000), Cy(kCurrencyMax)},
                              {Cy(kCurrencyMin), Cy(10000), Cy(kCurrencyMin)},
                              {Cy(kCurrencyMax), Cy(-10000), Cy(-kCurrencyMax)},
                              {Cy(kCurrencyMin), Cy(5000), Cy(kCurrencyMin / 2)},
                              // 2^63 / 16 times 16: the negative side reaches one further.
                              {Cy(-576460752303423488), Cy(160000), Cy(kCurrencyMin)},
                          });
}

TEST(MultiplyTest, Errors) {
  // The operands are chosen so that the exact product just misses the range. 576460752303423488 is
  // 2^59, and times 16 it gives 2^63 units, one above the maximum, while the same size with a
  // minus sign is accepted in the table above.
  ExpectErrors(Multiply, {
                             {Cy(kCurrencyMax), Integer(2), ErrorNumber::Overflow},
                             {Cy(kCurrencyMin), Cy(-10000), ErrorNumber::Overflow},
                             {Cy(kCurrencyMax), Cy(kCurrencyMax), ErrorNumber::Overflow},
                             {Cy(kCurrencyMin), Cy(kCurrencyMin), ErrorNumber::Overflow},
                             {Cy(576460752303423488), Cy(160000), ErrorNumber::Overflow},
                             // (2^63 + 1) / 27 times 27: one unit past the negative limit.
                             {Cy(-341606371735362067), Cy(270000), ErrorNumber::Overflow},
                             {Double(1e200), Double(1e200), ErrorNumber::Overflow},
                             {Text(u"2x"), Integer(1), ErrorNumber::TypeMismatch},
                         });
}

#ifdef __SIZEOF_INT128__
// The macro is defined only by compilers that have this type, so elsewhere the test below is left
// out. The __extension__ prefix keeps pedantic builds from warning about a non-standard type.
__extension__ typedef __int128 WideInt;

// An independent oracle for the portable 128-bit code path.
TEST(MultiplyTest, CurrencyProductMatchesWideArithmetic) {
  // A fixed seed makes each run use the same operands, so a failure can be repeated.
  std::mt19937_64 random(12345);
  for (int i = 0; i < 20000; ++i) {
    // Random bit lengths, so that small, large and boundary products all occur.
    const auto operand = [&random] {
      const int bits = static_cast<int>(random() % 64);
      // The total shift is 64 - bits, leaving a number of at most that many bits. It is split in
      // two because a single shift by 64, needed when bits is 0, is undefined in C++. The result
      // never exceeds 2^63 - 1, so the negation below cannot overflow; kCurrencyMin itself is not
      // produced and is covered by the fixed rows.
      const std::int64_t magnitude = static_cast<std::int64_t>(random() >> (63 - bits) >> 1);
      return (random() & 1) != 0 ? -magnitude : magnitude;
    };
    const std::int64_t a = operand();
    const std::int64_t b = operand();
    const WideInt product = WideInt{a} * b;
    // Integer division cuts toward zero and the remainder takes the product's sign, so the
    // rounding below works on magnitudes and then moves away from zero.
    WideInt quotient = product / 10000;
    const WideInt rest = product % 10000;
    const WideInt restMagnitude = rest < 0 ? -rest : rest;
    // A tie moves only when the quotient is odd: the product -15000 gives quotient -1 and rest
    // -5000, and becomes -2, while -25000 stays at -2.
    if (restMagnitude > 5000 || (restMagnitude == 5000 && (quotient & 1) != 0)) {
      // The sign comes from the product because the quotient may be 0: -7000 cuts to 0 with rest
      // -7000 and has to become -1.
      quotient += product < 0 ? -1 : 1;
    }
    SCOPED_TRACE(Shortest(a) + " * " + Shortest(b));
    // Tested after rounding and while still in the wide type, since rounding can carry a quotient
    // over the limit and the cast below would hide it.
    if (quotient > kCurrencyMax || quotient < kCurrencyMin) {
      ExpectError(ErrorNumber::Overflow, [&] { Multiply(Cy(a), Cy(b)); });
    } else {
      EXPECT_TRUE(Identical(Multiply(Cy(a), Cy(b)), Cy(static_cast<std::int64_t>(quotient))));
    }
  }
}
#endif

// Whole numbers do not divide to whole numbers: Integer 1 / 2 is Double 0.5, and Currency also
// gives Double. Single remains only when the other side is Single, Integer, Boolean or Empty, and
// it widens when the quotient is too large: 3e38 / 0.5 is about 6e38, past the float limit. Null
// on either side is settled before the zero divisor is looked at.
TEST(DivideTest, ResultKinds) {
  ExpectResults(Divide, {
                            {Integer(1), Integer(2), Double(0.5)},
                            {Long(1), Long(4), Double(0.25)},
                            {Cy(10000), Cy(40000), Double(0.25)},
                            {Cy(10000), Integer(4), Double(0.25)},
                            {Text(u"1"), Text(u"4"), Double(0.25)},
                            {Single(1.0f), Single(4.0f), Single(0.25f)},
                            {Single(1.0f), Integer(4), Single(0.25f)},
                            {Boolean(true), Single(4.0f), Single(-0.25f)},
                            {Single(1.0f), Long(4), Double(0.25)},
                            {Single(1.0f), Double(4), Double(0.25)},
                            {Single(1.0f), Cy(40000), Double(0.25)},
                            {Value(), Integer(3), Double(0)},
                            {Value(), Single(3.0f), Single(0)},
                            {Single(3e38f), Single(0.5f), Double(double{3e38f} * 2)},
                            {Value::Null(), Integer(0), Value::Null()},
                            {Integer(0), Value::Null(), Value::Null()},
                        });
}

// A zero divisor gives DivisionByZero, but zero over zero gives Overflow instead, also when both
// zeros come from Empty. Negative zero counts as zero. A quotient such as 1e308 / 1e-308 overflows
// because no kind lies above Double.
TEST(DivideTest, ZeroDivisorAndOverflow) {
  ExpectErrors(Divide, {
                           {Integer(1), Integer(0), ErrorNumber::DivisionByZero},
                           {Integer(1), Value(), ErrorNumber::DivisionByZero},
                           {Boolean(true), Boolean(false), ErrorNumber::DivisionByZero},
                           {Cy(1), Cy(0), ErrorNumber::DivisionByZero},
                           {Text(u"1"), Text(u"0"), ErrorNumber::DivisionByZero},
                           {Single(1.0f), Double(-0.0), ErrorNumber::DivisionByZero},
                           {Double(0), Integer(0), ErrorNumber::Overflow},
                           {Value(), Value(), ErrorNumber::Overflow},
                           {Double(1e308), Double(1e-308), ErrorNumber::Overflow},
                           {Text(u"x"), Integer(1), ErrorNumber::TypeMismatch},
                       });
}

// Operands are rounded to whole numbers first, ties to even: 10.5 becomes 10 and leaves 1 after
// division by 3, 11.5 becomes 12 and leaves 0, and 6.7 becomes 7, so 19 leaves 5. Integer and
// Boolean operands give Integer; the other non-Null pairs here give Long. The Long minimum with -1
// must yield 0, although in C++ taking that remainder directly in 32 bits is undefined.
TEST(RemainderTest, RoundsOperandsAndKeepsTheDividendsSign) {
  ExpectResults(Remainder, {
                               {Integer(7), Integer(3), Integer(1)},
                               {Integer(-7), Integer(3), Integer(-1)},
                               {Integer(7), Integer(-3), Integer(1)},
                               {Boolean(true), Integer(2), Integer(-1)},
                               {Double(10.5), Integer(3), Long(1)},
                               {Double(11.5), Integer(3), Long(0)},
                               {Integer(19), Double(6.7), Long(5)},
                               {Cy(25000), Integer(3), Long(2)},
                               {Cy(35000), Integer(3), Long(1)},
                               {Text(u"7"), Integer(4), Long(3)},
                               {Long(7), Integer(4), Long(3)},
                               {Value(), Integer(3), Long(0)},
                               {Double(2147483647.4), Integer(2), Long(1)},
                               {Long(kLongMin), Long(-1), Long(0)},
                               {Integer(-32768), Integer(-1), Integer(0)},
                               {Value::Null(), Integer(0), Value::Null()},
                               {Integer(0), Value::Null(), Value::Null()},
                           });
}

// Checks apply to the rounded operands. A divisor of 0.5 becomes 0 and so counts as division by
// zero, and 2147483647.5 is a tie that rounds to 2147483648, one too large for Long, whereas
// 2147483647.4 is accepted above.
TEST(RemainderTest, Errors) {
  ExpectErrors(Remainder, {
                              {Integer(5), Integer(0), ErrorNumber::DivisionByZero},
                              {Integer(5), Value(), ErrorNumber::DivisionByZero},
                              {Integer(5), Double(0.5), ErrorNumber::DivisionByZero},
                              {Double(2147483647.5), Integer(2), ErrorNumber::Overflow},
                              {Integer(1), Double(-2147483649.0), ErrorNumber::Overflow},
                              {Text(u"x"), Integer(2), ErrorNumber::TypeMismatch},
                          });
}

// Even two Singles give Double. Empty counts as 0, and 0 to the power 0 is 1. A negative base is
// accepted with a whole exponent, so -2 to the power 3 is -8. A result too small for Double, like
// 10 to the power -400, becomes 0 without an error.
TEST(PowerTest, AlwaysDouble) {
  ExpectResults(Power, {
                           {Integer(2), Integer(2), Double(4)},
                           {Value(), Value(), Double(1)},
                           {Value(), Integer(3), Double(0)},
                           {Double(-2), Integer(3), Double(-8)},
                           {Integer(2), Integer(-1), Double(0.5)},
                           {Double(4), Double(0.5), Double(2)},
                           {Single(2.0f), Single(3.0f), Double(8)},
                           {Text(u"3"), Cy(20000), Double(9)},
                           {Integer(10), Integer(-400), Double(0)},
                           {Value::Null(), Integer(2), Value::Null()},
                       });
}

// A negative base with a fractional exponent has no real result, and 0 with a negative exponent is
// reported as an invalid call, not as a division by zero.
TEST(PowerTest, Errors) {
  ExpectErrors(Power, {
                          {Double(-8), Double(0.5), ErrorNumber::InvalidCall},
                          {Integer(0), Integer(-1), ErrorNumber::InvalidCall},
                          {Value(), Double(-0.5), ErrorNumber::InvalidCall},
                          {Integer(10), Integer(400), ErrorNumber::Overflow},
                          {Text(u"a"), Integer(2), ErrorNumber::TypeMismatch},
                      });
}

// One argument with its results from Abs, Fix and Int, side by side because Fix and Int differ
// only for negative values with a fraction.
struct WholePartCase {
  Value argument;
  Value abs;
  Value fix;
  Value integerPart;
};

// Fix cuts toward zero and Int goes down, so -2.5 gives -2 and -3. Currency works on scaled units:
// Cy(-1) is -0.0001, for which Fix gives 0 and Int gives -1, scaled -10000. The maximum ends in
// .5807, hence the 5807 units taken off. Empty and Boolean come back as Integer, and text as
// Double.
TEST(AbsFixIntTest, KeepTheKind) {
  const std::vector<WholePartCase> cases = {
      {Value(), Integer(0), Integer(0), Integer(0)},
      {Value::Null(), Value::Null(), Value::Null(), Value::Null()},
      {Boolean(true), Integer(1), Integer(-1), Integer(-1)},
      {Boolean(false), Integer(0), Integer(0), Integer(0)},
      {Integer(-5), Integer(5), Integer(-5), Integer(-5)},
      {Integer(32767), Integer(32767), Integer(32767), Integer(32767)},
      {Long(-5), Long(5), Long(-5), Long(-5)},
      {Single(-2.5f), Single(2.5f), Single(-2.0f), Single(-3.0f)},
      {Double(2.5), Double(2.5), Double(2), Double(2)},
      {Double(-2.5), Double(2.5), Double(-2), Double(-3)},
      {Double(-0.5), Double(0.5), Double(-0.0), Double(-1)},
      {Cy(25000), Cy(25000), Cy(20000), Cy(20000)},
      {Cy(-25000), Cy(25000), Cy(-20000), Cy(-30000)},
      {Cy(-1), Cy(1), Cy(0), Cy(-10000)},
      {Cy(-30000), Cy(30000), Cy(-30000), Cy(-30000)},
      {Cy(kCurrencyMax), Cy(kCurrencyMax), Cy(kCurrencyMax - 5807), Cy(kCurrencyMax - 5807)},
      {Text(u"-1.1"), Double(1.1), Double(-1), Double(-2)},
  };
  for (const WholePartCase& c : cases) {
    SCOPED_TRACE(Describe(c.argument));
    EXPECT_TRUE(Identical(Abs(c.argument), c.abs)) << Describe(Abs(c.argument));
    EXPECT_TRUE(Identical(Fix(c.argument), c.fix)) << Describe(Fix(c.argument));
    EXPECT_TRUE(Identical(Int(c.argument), c.integerPart)) << Describe(Int(c.argument));
  }
}

// Abs does not move up a kind as the operators do: the magnitude of -32768 does not fit Integer
// and is an error. Int of the Currency minimum would have to go down from -922337203685477.5808 to
// a whole number outside the range, while Fix only drops the 5808 units and succeeds.
TEST(AbsFixIntTest, Errors) {
  ExpectError(ErrorNumber::Overflow, [] { Abs(Integer(-32768)); });
  ExpectError(ErrorNumber::Overflow, [] { Abs(Long(kLongMin)); });
  ExpectError(ErrorNumber::Overflow, [] { Abs(Cy(kCurrencyMin)); });
  ExpectError(ErrorNumber::Overflow, [] { Int(Cy(kCurrencyMin)); });
  ExpectError(ErrorNumber::TypeMismatch, [] { Fix(Text(u"x")); });
  EXPECT_TRUE(Identical(Fix(Cy(kCurrencyMin)), Cy(kCurrencyMin + 5808)));
}

using UnaryOperation = Value (*)(const Value&);

// The name is carried along for the failure message, since a function pointer says nothing
// readable.
struct FloatFunctionCase {
  const char* name;
  UnaryOperation function;
  Value argument;
  double expected;
};

// The result is Double for each argument kind, Single included. The comparison has no tolerance,
// so the arguments are ones with exact results, such as Sqr of 2.25, or the expected value is
// computed by the standard function, as for Atn.
TEST(FloatFunctionTest, TakeTheArgumentAsDouble) {
  const std::vector<FloatFunctionCase> cases = {
      {"Atn", Atn, Cy(10000), std::atan(1.0)},
      {"Cos", Cos, Boolean(false), 1},
      {"Exp", Exp, Value(), 1},
      {"Log", Log, Text(u"1"), 0},
      {"Sin", Sin, Integer(0), 0},
      {"Sqr", Sqr, Integer(4), 2},
      {"Sqr", Sqr, Single(2.25f), 1.5},
      {"Tan", Tan, Long(0), 0},
  };
  for (const FloatFunctionCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of " + Describe(c.argument));
    EXPECT_TRUE(Identical(c.function(c.argument), Double(c.expected)));
  }
}

struct FloatFunctionErrorCase {
  const char* name;
  UnaryOperation function;
  Value argument;
  ErrorNumber expected;
};

// Null is an error here, while Abs, Fix and Int hand it back. Empty counts as 0 and is therefore
// outside the domain of Log. Exp overflows at 710 because the largest double is about e to the
// power 709.78.
TEST(FloatFunctionTest, DomainAndOverflowErrors) {
  const std::vector<FloatFunctionErrorCase> cases = {
      {"Log", Log, Integer(0), ErrorNumber::InvalidCall},
      {"Log", Log, Value(), ErrorNumber::InvalidCall},
      {"Log", Log, Double(-1), ErrorNumber::InvalidCall},
      {"Sqr", Sqr, Double(-1e-300), ErrorNumber::InvalidCall},
      {"Exp", Exp, Integer(710), ErrorNumber::Overflow},
      {"Sin", Sin, Value::Null(), ErrorNumber::InvalidUseOfNull},
      {"Cos", Cos, Text(u"x"), ErrorNumber::TypeMismatch},
  };
  for (const FloatFunctionErrorCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of " + Describe(c.argument));
    ExpectError(c.expected, [&] { c.function(c.argument); });
  }
}

// Both flags can be false: that holds for positive numbers but also for Null and text, so a false
// lessThanZero does not prove a value to be zero or more.
struct ZeroComparisonCase {
  Value value;
  bool equalsZero;
  bool lessThanZero;
};

// Text is not converted, so "0" does not equal zero and "-1" is not below it. There is no
// tolerance either: 1e-300 differs from zero, while negative zero equals it. True is -1 and so
// lies below zero.
TEST(ZeroComparisonTest, NumericOnly) {
  const std::vector<ZeroComparisonCase> cases = {
      {Value(), true, false},         {Value::Null(), false, false}, {Text(u"0"), false, false},
      {Text(u"-1"), false, false},    {Boolean(false), true, false}, {Boolean(true), false, true},
      {Integer(0), true, false},      {Integer(-1), false, true},    {Long(0), true, false},
      {Long(kLongMin), false, true},  {Single(-0.0f), true, false},  {Double(1e-300), false, false},
      {Double(-1e-300), false, true}, {Cy(0), true, false},          {Cy(-1), false, true},
  };
  for (const ZeroComparisonCase& c : cases) {
    SCOPED_TRACE(Describe(c.value));
    EXPECT_EQ(EqualsZero(c.value), c.equalsZero);
    EXPECT_EQ(LessThanZero(c.value), c.lessThanZero);
  }
}

struct WholeConversionCase {
  Value value;
  std::int32_t expected;
};

// 0.49999999999999994 is the largest double below 0.5; adding 0.5 and cutting would turn it into
// 1. -2147483648.5 is a tie that goes to the even -2147483648 and so still fits. Currency is
// rounded from its units: 25000 is the tie 2.5 and gives 2, while 15001 is just above 1.5 and
// gives 2.
TEST(ToLongTest, RoundsTiesToEven) {
  const std::vector<WholeConversionCase> cases = {
      {Double(0.5), 0},
      {Double(1.5), 2},
      {Double(2.5), 2},
      {Double(-2.5), -2},
      {Double(-1.5), -2},
      {Double(0.49999999999999994), 0},
      {Double(2147483647.4), 2147483647},
      {Double(-2147483648.5), kLongMin},
      {Single(2.5f), 2},
      {Cy(25000), 2},
      {Cy(35000), 4},
      {Cy(-25000), -2},
      {Cy(-15000), -2},
      {Cy(15001), 2},
      {Cy(-24999), -2},
      {Boolean(true), -1},
      {Value(), 0},
      {Integer(-7), -7},
      {Integer(-32768), -32768},
      {Long(kLongMin), kLongMin},
      {Long(2147483647), 2147483647},
      {Text(u"3.5"), 4},
  };
  for (const WholeConversionCase& c : cases) {
    SCOPED_TRACE(Describe(c.value));
    EXPECT_EQ(ToLong(c.value), c.expected);
  }
}

// The range is judged after rounding: 2147483647.5, given as Double or as 21474836475000 Currency
// units, goes to 2147483648 and no longer fits. Null is an error, unlike Empty, which converts to
// 0.
TEST(ToLongTest, Errors) {
  ExpectError(ErrorNumber::Overflow, [] { ToLong(Double(2147483647.5)); });
  ExpectError(ErrorNumber::Overflow, [] { ToLong(Double(-2147483649.0)); });
  ExpectError(ErrorNumber::Overflow, [] { ToLong(Double(1e300)); });
  ExpectError(ErrorNumber::Overflow, [] { ToLong(Cy(21474836475000)); });
  ExpectError(ErrorNumber::Overflow, [] { ToLong(Cy(kCurrencyMin)); });
  ExpectError(ErrorNumber::InvalidUseOfNull, [] { ToLong(Value::Null()); });
  ExpectError(ErrorNumber::TypeMismatch, [] { ToLong(Text(u"x")); });
}

struct CurrencyConversionCase {
  Value value;
  std::int64_t expectedScaled;
};

// The value is multiplied by 10000 and rounded to a whole unit: "1.23456" is 12345.6 units and
// gives 12346. The two rows near the limits use 922337203685477.5, which is 807 units below the
// maximum and 808 above the minimum on the negative side.
TEST(ToCurrencyTest, RoundsTiesToEvenAtTheFourthDecimal) {
  const std::vector<CurrencyConversionCase> cases = {
      {Double(1.5), 15000},
      {Double(1.0 / 32), 312},  // exactly 312.5 units
      {Double(3.0 / 32), 938},  // exactly 937.5 units
      {Double(-1.0 / 32), -312},
      {Double(0.00005), 1},  // just above a tie in binary
      {Double(1e-300), 0},
      {Double(-4.9e-324), 0},
      {Double(922337203685477.5), kCurrencyMax - 807},
      {Double(-922337203685477.5), kCurrencyMin + 808},
      {Single(0.1f), 1000},
      {Integer(-32768), -327680000},
      {Long(2147483647), 21474836470000},
      {Boolean(true), -10000},
      {Value(), 0},
      {Text(u"1.23456"), 12346},
      {Cy(kCurrencyMin), kCurrencyMin},
  };
  for (const CurrencyConversionCase& c : cases) {
    SCOPED_TRACE(Describe(c.value));
    EXPECT_EQ(ToCurrency(c.value).scaled, c.expectedScaled);
  }
}

// Doubles of this size are 0.125 apart, so .625 is the very next one after the .5 that the table
// above accepts, and the limit .5807 lies between them.
TEST(ToCurrencyTest, Errors) {
  ExpectError(ErrorNumber::Overflow, [] { ToCurrency(Double(922337203685477.625)); });
  ExpectError(ErrorNumber::Overflow, [] { ToCurrency(Double(-922337203685477.625)); });
  ExpectError(ErrorNumber::Overflow, [] { ToCurrency(Double(1e300)); });
  ExpectError(ErrorNumber::Overflow, [] { ToCurrency(Single(-1e30f)); });
  ExpectError(ErrorNumber::InvalidUseOfNull, [] { ToCurrency(Value::Null()); });
  ExpectError(ErrorNumber::TypeMismatch, [] { ToCurrency(Text(u"")); });
}

// Where long double has a 64-bit significand it is the extended precision the conversion models.
TEST(ToCurrencyTest, MatchesExtendedPrecision) {
  // Where long double has another width, the reference would not match the 64-bit significand, so
  // the test is skipped instead of passing or failing by accident.
  if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP() << "no 64-bit long double";
  std::mt19937_64 random(777);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  for (int i = 0; i < 20000; ++i) {
    // The exponent runs from -30 to 49. The values therefore reach from tiny fractions to about
    // 5.6e15, beyond the Currency limit of about 9.2e14, and both branches below are used.
    const double x = std::ldexp(mantissa(random), static_cast<int>(random() % 80) - 30);
    // The product is exact: a 53-bit double times 625, which takes 10 bits, needs at most 63 bits,
    // and the remaining factor 16 only moves the exponent. nearbyint is thus the only rounding,
    // with ties to even in the default rounding mode.
    const long double rounded = std::nearbyint(static_cast<long double>(x) * 10000.0L);
    SCOPED_TRACE(Shortest(x));
    // The bounds are uneven because -2^63 fits in 64 bits and 2^63 does not. They must be tested
    // before the cast below, which is undefined for values out of range.
    if (rounded >= 0x1p63L || rounded < -0x1p63L) {
      ExpectError(ErrorNumber::Overflow, [&] { ToCurrency(Double(x)); });
    } else {
      EXPECT_EQ(ToCurrency(Double(x)).scaled, static_cast<std::int64_t>(rounded));
    }
  }
}

TEST(ToDoubleTest, EachKind) {
  EXPECT_EQ(ToDouble(Value()), 0);
  EXPECT_EQ(ToDouble(Boolean(true)), -1);
  // The float is widened as it is: the result is the double equal to 0.1f, not the nearest double
  // to 0.1.
  EXPECT_EQ(ToDouble(Single(0.1f)), double{0.1f});
  // Spaces around the number and the thousands separator are accepted in text.
  EXPECT_EQ(ToDouble(Text(u" 1,000 ")), 1000);
  EXPECT_EQ(ToDouble(Cy(1)), 0.0001);
  ExpectError(ErrorNumber::InvalidUseOfNull, [] { ToDouble(Value::Null()); });
}

TEST(ToDoubleTest, CurrencyIsCorrectlyRounded) {
  // Each literal is the correctly rounded double of the same decimal.
  EXPECT_EQ(ToDouble(Cy(kCurrencyMax)), 922337203685477.5807);
  EXPECT_EQ(ToDouble(Cy(kCurrencyMin)), -922337203685477.5808);
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, so the scaled value
  // already loses its last unit if it is converted before the division.
  EXPECT_EQ(ToDouble(Cy(9007199254740993)), 900719925474.0993);
  EXPECT_EQ(ToDouble(Cy(-12345678901234567)), -1234567890123.4567);
  EXPECT_EQ(ToDouble(Cy(33)), 0.0033);
  // Here dividing the scaled value as a double rounds twice and misses by one place.
  EXPECT_EQ(ToDouble(Cy(5258986265376043509)), 525898626537604.3509);
  EXPECT_EQ(ToDouble(Cy(-2936778832763679545)), -293677883276367.9545);
}

// The row at 2251799813685248.5 lies just above 2^51, the last range where doubles still have
// halves. From 2^52 on they are all whole and must come back unchanged; adding 0.5 to
// 4503599627370497 would already round up to the next even number.
TEST(RoundHalfEvenTest, Table) {
  const struct {
    double value;
    double expected;
  } cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {-2.5, -2},
      {-3.5, -4},
      {2.4999999999999996, 2},
      {-0.49999999999999994, 0},
      {2251799813685248.5, 2251799813685248},
      {2251799813685249.5, 2251799813685250},
      {4503599627370497, 4503599627370497},
      {1e300, 1e300},
  };
  for (const auto& c : cases) {
    // Compares as numbers, so a negative zero for -0.49999999999999994 also matches the expected
    // 0.
    EXPECT_EQ(RoundHalfEven(c.value), c.expected) << Shortest(c.value);
  }
}

}  // namespace
}  // namespace kalvoro
