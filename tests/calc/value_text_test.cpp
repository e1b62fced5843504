/*
 * Checks the conversions between numbers and UTF-16 text in both directions: rounding to
 * significant digits, the choice of fixed or exponent layout, the parse of decimal and prefixed
 * input, and hex and octal output. Table rows go through helpers or loops that compare results and
 * add the input to the failure message. Failing input goes to ExpectError with the error number
 * that must be raised. The last test joins both directions by parsing formatted text and
 * formatting it again.
 */
#include "calc/value_text.h"

#include <gtest/gtest.h>

#include "support/expect_error.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "calc/value.h"

namespace kalvoro {
namespace {

// Currency is stored as a count of ten-thousandths: 35000 is written 3.5 below, so these limits
// stand for 922337203685477.5807 and -922337203685477.5808.
constexpr std::int64_t kCurrencyMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kCurrencyMin = std::numeric_limits<std::int64_t>::min();

// Each UTF-16 unit becomes one char, and a unit from 0x80 up becomes '?', so an unexpected
// non-ASCII character fails against an ASCII expectation instead of vanishing.
std::string Narrow(std::u16string_view text) {
  std::string narrow;
  for (const char16_t c : text)
    narrow += c < 0x80 ? static_cast<char>(c) : '?';
  return narrow;
}

std::string Shortest(double v) {
  char text[64];
  // Without a format or precision, to_chars writes the shortest text that reads back as the same
  // double, so messages identify the exact input. It adds no terminating zero; written.ptr marks
  // the end.
  const auto written = std::to_chars(text, text + sizeof text, v);
  return std::string(text, written.ptr);
}

struct FormatCase {
  double value;
  const char* expected;
};

void ExpectFormats(int digits, const std::vector<FormatCase>& cases) {
  for (const FormatCase& c : cases) {
    EXPECT_EQ(Narrow(FormatSignificant(c.value, digits)), c.expected)
        << Shortest(c.value) << " with " << digits << " digits";
  }
}

TEST(FormatSignificantTest, DoubleWithFifteenDigits) {
  // The exponent form starts at 1E+15, where a whole number needs a sixteenth digit. Trailing
  // zeros are dropped after rounding: 1.4142135623730951 rounds to 1.41421356237310 and is written
  // 1.4142135623731. Negative zero loses its sign.
  ExpectFormats(15, {
                        {1.0 / 3, "0.333333333333333"},
                        {2.0 / 3, "0.666666666666667"},
                        {1.4142135623730951, "1.4142135623731"},
                        {1e14, "100000000000000"},
                        {999999999999999, "999999999999999"},
                        {999999999999999.4, "999999999999999"},
                        {1e15, "1E+15"},
                        {-1e15, "-1E+15"},
                        {1234567890123456, "1.23456789012346E+15"},
                        {123456789012345678.0, "1.23456789012346E+17"},
                        {1.5e-7, "0.00000015"},
                        {1e-14, "0.00000000000001"},
                        {-1e-20, "-1E-20"},
                        {1.5e300, "1.5E+300"},
                        {4.9406564584124654e-324, "4.94065645841247E-324"},
                        {-1.7976931348623157e308, "-1.79769313486232E+308"},
                        {0.25, "0.25"},
                        {-0.5, "-0.5"},
                        {-0.0, "0"},
                        {0.0001, "0.0001"},
                        // Fixed down to an exponent of -4, whatever the number of digits.
                        {1.23456789012345e-4, "0.000123456789012345"},
                        {-1.23456789012345e-4, "-0.000123456789012345"},
                        {1.23456789012345e-5, "1.23456789012345E-05"},
                        {9.99999999999999e-5, "9.99999999999999E-05"},
                        {-123.456, "-123.456"},
                        {100, "100"},
                    });
}

TEST(FormatSignificantTest, SmallNumbersGoBackToFixedWhileShort) {
  // Below an exponent of -4 the fixed form returns when its decimals fit the digit count: 1.2e-14
  // needs 15 and stays fixed, 1.23e-14 needs 16 and does not. The exponent must also stay above
  // minus the digit count, so 1e-15 is written 1E-15 although 15 decimals would hold it.
  ExpectFormats(15, {
                        {1e-5, "0.00001"},
                        {1.5e-5, "0.000015"},
                        {5.6789e-11, "0.000000000056789"},
                        {5.6789e-12, "5.6789E-12"},
                        {1e-15, "1E-15"},
                        {1.2e-14, "0.000000000000012"},
                        {1.23e-14, "1.23E-14"},
                        {-2.5e-10, "-0.00000000025"},
                    });
  ExpectFormats(7, {
                       {1.25e-6, "1.25E-06"},
                       {5e-6, "0.000005"},
                   });
}

// The exponent has at least two digits: from 10 on it is written as it is, below with a 0.
TEST(FormatSignificantTest, ExponentsOfTwoDigitsFromTenOn) {
  ExpectFormats(7, {
                       {1e9, "1E+09"},
                       {1e10, "1E+10"},
                       {-2.5e10, "-2.5E+10"},
                       {1.5e-9, "1.5E-09"},
                       {1.5e-10, "1.5E-10"},
                       {1e99, "1E+99"},
                       {1e100, "1E+100"},
                   });
  ExpectFormats(15, {
                        {1.2345678e-9, "1.2345678E-09"},
                        {1.234567e-10, "1.234567E-10"},
                    });
}

// These rows go through ToText rather than FormatSignificant, so they also check that a Single is
// given seven digits.
TEST(FormatSignificantTest, SingleWithSevenDigits) {
  const struct {
    float value;
    const char* expected;
  } cases[] = {
      {1.0f / 3, "0.3333333"}, {2.0f / 3, "0.6666667"},         {12345678.0f, "1.234568E+07"},
      {1e7f, "1E+07"},         {1.25e-6f, "1.25E-06"},          {5e-6f, "0.000005"},
      {0.1f, "0.1"},           {654322.25f, "654322.3"},        {-654322.25f, "-654322.3"},
      {9999999.0f, "9999999"}, {3.4028235e38f, "3.402823E+38"}, {-1e7f, "-1E+07"},
      {1234567.0f, "1234567"}, {1.234567e-4f, "0.0001234567"},  {1.234567e-5f, "1.234567E-05"},
      {1e-5f, "0.00001"},      {1.5e-6f, "0.0000015"},          {1e-7f, "1E-07"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Narrow(ToText(Value::Single(c.value))), c.expected) << Shortest(c.value);
  }
}

// Ties go away from zero, judged on the exact binary value; a decimal that only looks like a tie
// is rounded by where its binary value really lies.
TEST(FormatSignificantTest, RoundsTiesAwayFromZeroOnTheExactValue) {
  // Half to even would turn 2.5 into 2, so this row tells the two rules apart. 9.5 rounds to 10,
  // which needs two digits where one is allowed, hence 1E+01.
  ExpectFormats(1, {
                       {2.5, "3"},
                       {-2.5, "-3"},
                       {0.15, "0.1"},  // 0.1499999999999999944...
                       {0.35, "0.3"},  // 0.3499999999999999778...
                       {9.5, "1E+01"},
                   });
  ExpectFormats(2, {{0.125, "0.13"}, {0.375, "0.38"}});
  // The layout follows the rounded value: 999999999999999.5 has fifteen digits before the point,
  // but rounds to 1E+15 and takes the exponent form.
  ExpectFormats(15, {
                        {123456789012344.5, "123456789012345"},
                        {-123456789012344.5, "-123456789012345"},
                        {0.9999999999999999, "1"},
                        {99999.99999999999, "100000"},
                        {999999999999999.5, "1E+15"},
                    });
  // A carry into a new leading digit can change the layout.
  ExpectFormats(7, {{9.99999999e-5, "0.0001"}, {9999999.5, "1E+07"}});
}

struct TextCase {
  Value value;
  const char* expected;
};

TEST(ToTextTest, EachKind) {
  // The smallest Currency has a magnitude one above the largest, so negating its 64-bit count
  // would overflow. Taking 5807 from the largest leaves a whole number, whose point and zero
  // decimals are dropped.
  const std::vector<TextCase> cases = {
      {Value(), ""},
      {Value::Boolean(true), "True"},
      {Value::Boolean(false), "False"},
      {Value::Integer(-32768), "-32768"},
      {Value::Long(2147483647), "2147483647"},
      {Value::Long(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
      {Value::FromCurrency({kCurrencyMax}), "922337203685477.5807"},
      {Value::FromCurrency({kCurrencyMin}), "-922337203685477.5808"},
      {Value::FromCurrency({kCurrencyMax - 5807}), "922337203685477"},
      {Value::FromCurrency({35000}), "3.5"},
      {Value::FromCurrency({1234500}), "123.45"},
      {Value::FromCurrency({1}), "0.0001"},
      {Value::FromCurrency({-5000}), "-0.5"},
      {Value::FromCurrency({10000}), "1"},
      {Value::FromCurrency({0}), "0"},
      {Value::String(u"1+2 x"), "1+2 x"},
      {Value::String(u""), ""},
      {Value::Single(0.5f), "0.5"},
      {Value::Double(1e15), "1E+15"},
      {Value::Double(-0.0), "0"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(Narrow(ToText(c.value)), c.expected) << KindName(c.value.Kind());
  }
}

TEST(ToTextTest, NullIsAnInvalidUse) {
  ExpectError(ErrorNumber::InvalidUseOfNull, [] { ToText(Value::Null()); });
}

struct ParseCase {
  std::u16string text;
  double expected;
};

void ExpectParses(const std::vector<ParseCase>& cases) {
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << Narrow(c.text) << '"');
    double result = 0;
    try {
      result = ParseNumber(c.text);
    } catch (const RuntimeError& error) {
      ADD_FAILURE() << "error " << static_cast<int>(error.Number());
      // Skips the comparisons, since result still holds its initial 0 and would say nothing about
      // the parse.
      continue;
    }
    EXPECT_EQ(result, c.expected) << Shortest(result);
    // -0.0 == 0.0 holds, so the sign has to be compared on its own; the negative zero test relies
    // on this.
    EXPECT_EQ(std::signbit(result), std::signbit(c.expected)) << Shortest(result);
  }
}

TEST(ParseNumberTest, AcceptedForms) {
  // A sign may stand before or after the number, parentheses negate it, and a currency sign may
  // stand at either end. Commas after the first digit and before the point are skipped without
  // checking groups of three, so 1,,000 is 1000.
  ExpectParses({
      {u"12", 12},
      {u"  12  ", 12},
      {u"+5", 5},
      {u"-5", -5},
      {u"5-", -5},
      {u"5+", 5},
      {u"(5)", -5},
      {u" ( 5 ) ", -5},
      {u"1,000", 1000},
      {u"1,,000", 1000},
      {u"1,000.25", 1000.25},
      {u"1,", 1},
      {u"$5", 5},
      {u"5$", 5},
      {u"\u00A5"
       u"5",
       5},
      {u"\uFFE5"
       u"5",
       5},
      {u"-$5", -5},
      {u"($1,000)", -1000},
      {u".5", 0.5},
      {u"5.", 5},
      {u"1e5", 1e5},
      {u"1E5", 1e5},
      {u"1e+5", 1e5},
      {u"1E-5", 1e-5},
      {u"-.5e1", -5},
      {u"0.1", 0.1},
      {u"007", 7},
  });
}

// A negated zero is a plain zero, so nothing downstream ever holds a negative zero from a text.
TEST(ParseNumberTest, NegativeZeroIsAPlainZero) {
  ExpectParses({
      {u"-0", 0},
      {u"-0.0", 0},
      {u"- 0", 0},
      {u"-.0", 0},
      {u"0-", 0},
      {u"(0)", 0},
      {u"-0e5", 0},
      {u"-$0", 0},
      {u"-0,000", 0},
  });
  EXPECT_EQ(ToText(Value::Double(ParseNumber(u"-0"))), u"0");
}

TEST(ParseNumberTest, PrefixedNumbersUseTheBitPatternRule) {
  // Digits that fit 16 bits are read as a 16-bit two's complement number, longer ones as a 32-bit
  // one: 8000 is -32768, but 10000 is 65536 and FFFFFFFF is -1. Octal follows the same widths, so
  // 177777, sixteen one bits, is -1.
  ExpectParses({
      {u"&HFF", 255},
      {u"&hff", 255},
      {u"&hFfFf", -1},
      {u"&h8000", -32768},
      {u"&h10000", 65536},
      {u"&hffffffff", -1},
      {u"&h80000000", -2147483648.0},
      {u"&o177777", -1},
      {u"&O17", 15},
      {u" &h10 ", 16},
  });
}

TEST(ParseNumberTest, CorrectlyRoundedAtTheLimits) {
  // Huge exponents must not wrap around: a negative one ends in zero, and a zero mantissa gives 0
  // whatever its exponent. 9007199254740993 is 2^53 + 1, halfway between two doubles.
  ExpectParses({
      {u"2.2250738585072011e-308", 2.2250738585072011e-308},
      {u"4.9406564584124654e-324", 4.9406564584124654e-324},
      {u"2.4703282292062328e-324", 4.9406564584124654e-324},  // just above half the least
      {u"2.4703282292062327e-324", 0},                        // just below it
      {u"1.7976931348623157e308", 1.7976931348623157e308},
      {u"9007199254740993", 9007199254740992},  // a tie, to even
      {u"1e-400", 0},
      {u"-1e-400", 0},
      {u"1e-99999999999999999999", 0},
      {u"0e99999999999999999999", 0},
      {u"0.000e400", 0},
  });
}

TEST(ParseNumberTest, LongTextsKeepEveryDigitsWeight) {
  // After 900 zeros the final 1 is the 917th digit. A parser that dropped it without noting a
  // non-zero remainder would see an exact tie and return 9007199254740992.
  const std::u16string zeros(900, u'0');
  const std::u16string nines(32767, u'9');
  // Length alone must not change a value: zeros after the point add nothing to 1e299, and 310
  // zeros before the 1 lead to the subnormal 1e-311.
  ExpectParses({
      // Just above the tie 2^53 + 1 only through a digit far beyond the 800th.
      {u"9007199254740993." + zeros + u"1", 9007199254740994},
      {u"9007199254740993." + zeros, 9007199254740992},
      {u"1" + std::u16string(299, u'0') + u"." + std::u16string(32467, u'0'), 1e299},
      {u"0." + std::u16string(32765, u'0'), 0},
      {u"0." + std::u16string(310, u'0') + u"1", 1e-311},
      {u"." + nines.substr(0, 32766), 1},
  });
  ExpectError(ErrorNumber::Overflow, [&] { ParseNumber(nines); });
  ExpectError(ErrorNumber::Overflow, [&] { ParseNumber(u"1" + std::u16string(32766, u'0')); });
}

struct ParseErrorCase {
  const char16_t* text;
  ErrorNumber expected;
};

TEST(ParseNumberTest, RejectedForms) {
  // Malformed text is reported before size: &h12345678901z has too many digits for 32 bits, yet
  // the z makes it a type mismatch. Overflow is left for well-formed text such as 1.8e308, just
  // above the largest double.
  const std::vector<ParseErrorCase> cases = {
      {u"", ErrorNumber::TypeMismatch},
      {u" ", ErrorNumber::TypeMismatch},
      {u".", ErrorNumber::TypeMismatch},
      {u"a", ErrorNumber::TypeMismatch},
      {u"12abc", ErrorNumber::TypeMismatch},
      {u"1.2.3", ErrorNumber::TypeMismatch},
      {u"1..1", ErrorNumber::TypeMismatch},
      {u"1e", ErrorNumber::TypeMismatch},
      {u"1e+", ErrorNumber::TypeMismatch},
      {u"0x10", ErrorNumber::TypeMismatch},
      {u"&h", ErrorNumber::TypeMismatch},
      {u"&o18", ErrorNumber::TypeMismatch},
      {u"(5", ErrorNumber::TypeMismatch},
      {u"5)", ErrorNumber::TypeMismatch},
      {u"1)", ErrorNumber::TypeMismatch},
      {u"--5", ErrorNumber::TypeMismatch},
      {u"-5-", ErrorNumber::TypeMismatch},
      {u"(-5)", ErrorNumber::TypeMismatch},
      {u",5", ErrorNumber::TypeMismatch},
      {u"1.5,0", ErrorNumber::TypeMismatch},
      {u"1 000", ErrorNumber::TypeMismatch},
      {u"$$5", ErrorNumber::TypeMismatch},
      {u"$5$", ErrorNumber::TypeMismatch},
      {u"e5", ErrorNumber::TypeMismatch},
      {u"1e5.5", ErrorNumber::TypeMismatch},
      {u"1e,5", ErrorNumber::TypeMismatch},
      {u"&h-1", ErrorNumber::TypeMismatch},
      {u"-&h1", ErrorNumber::TypeMismatch},
      {u"&h12345678901z", ErrorNumber::TypeMismatch},
      {u"1e400", ErrorNumber::Overflow},
      {u"-1e400", ErrorNumber::Overflow},
      {u"1.8e308", ErrorNumber::Overflow},
      {u"1e99999999999999999999", ErrorNumber::Overflow},
      {u"&h100000000", ErrorNumber::Overflow},
  };
  for (const ParseErrorCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << Narrow(c.text) << '"');
    ExpectError(c.expected, [&] { ParseNumber(c.text); });
  }
}

TEST(PrefixParseTest, ReadsLeadingDigitsAsABitPattern) {
  // Reading stops at the first character that is not a digit of the base, so &o18 gives 1 where
  // ParseNumber rejects it. Without digits or a known prefix the result is 0, not an error. Width
  // is judged by value: a thousand leading zeros do not overflow, and &o37777777777 is exactly 32
  // one bits.
  const struct {
    std::u16string text;
    double expected;
  } cases[] = {
      {u"&hff", 255},
      {u"&hffff", -1},
      {u"&h8000", -32768},
      {u"&h10000", 65536},
      {u"&o177777", -1},
      {u"&o100000", -32768},
      {u"&o200000", 65536},
      {u"&o18", 1},
      {u"&h1g", 1},
      {u"&h", 0},
      {u"&o", 0},
      {u"&HfF", 255},
      {u"&O17", 15},
      {u"&h7fffffff", 2147483647},
      {u"&h80000000", -2147483648.0},
      {u"&o37777777777", -1},
      {u"&h" + std::u16string(1000, u'0') + u"ff", 255},
      {u"&h1.8", 1},
      {u"12", 0},
      {u"", 0},
      {u"&x12", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrefixParse(c.text), c.expected) << Narrow(c.text);
  }
}

TEST(PrefixParseTest, MoreThanThirtyTwoBitsOverflows) {
  // The first two texts are wrapped because a braced list in a range-for needs one element type.
  // Both equal 2^32, the smallest value that no longer fits.
  for (const std::u16string& text :
       {std::u16string(u"&h100000000"), std::u16string(u"&o40000000000"),
        u"&h" + std::u16string(1000, u'f'), u"&o" + std::u16string(40000, u'7')}) {
    SCOPED_TRACE(Narrow(text.substr(0, 20)));
    ExpectError(ErrorNumber::Overflow, [&] { PrefixParse(text); });
  }
}

TEST(DigitValueTest, DigitsOfTheBaseInEitherCase) {
  // The characters '/', ':', '@' and '`' sit right beside the ranges of digits and letters and
  // catch a bound that is off by one. The fullwidth zero U+FF10 is no digit here.
  const struct {
    char16_t c;
    int base;
    int expected;
  } cases[] = {
      {u'0', 16, 0},  {u'9', 16, 9},  {u'a', 16, 10}, {u'f', 16, 15},      {u'A', 16, 10},
      {u'F', 16, 15}, {u'g', 16, -1}, {u'G', 16, -1}, {u'/', 16, -1},      {u':', 16, -1},
      {u'@', 16, -1}, {u'`', 16, -1}, {u'7', 8, 7},   {u'8', 8, -1},       {u'1', 2, 1},
      {u'2', 2, -1},  {u'9', 10, 9},  {u'a', 10, -1}, {u'\uFF10', 16, -1}, {u'\0', 16, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DigitValue(c.c, c.base), c.expected)
        << "code " << static_cast<int>(c.c) << " in base " << c.base;
  }
}

struct RadixTextCase {
  Value value;
  const char* hex;
  const char* octal;
};

TEST(HexAndOctTextTest, WidthByKind) {
  // Integer and Boolean show a 16-bit pattern, Long and Double a 32-bit one, so -1 is FFFF or
  // FFFFFFFF. Fractions round half to even first: 2.5 gives 2, and 15.5 gives 16, which is 10 in
  // hex and 20 in octal.
  const std::vector<RadixTextCase> cases = {
      {Value::Integer(-1), "FFFF", "177777"},
      {Value::Integer(255), "FF", "377"},
      {Value::Integer(-32768), "8000", "100000"},
      {Value::Boolean(true), "FFFF", "177777"},
      {Value::Boolean(false), "0", "0"},
      {Value(), "0", "0"},
      {Value::Long(0), "0", "0"},
      {Value::Long(-1), "FFFFFFFF", "37777777777"},
      {Value::Long(65535), "FFFF", "177777"},
      {Value::Double(-1), "FFFFFFFF", "37777777777"},
      {Value::Double(2.5), "2", "2"},
      {Value::Double(3.5), "4", "4"},
      {Value::Double(-0.4), "0", "0"},
      {Value::Double(2147483647), "7FFFFFFF", "17777777777"},
      {Value::Double(-2147483648.0), "80000000", "20000000000"},
      {Value::Single(15.5f), "10", "20"},
      {Value::FromCurrency({25000}), "2", "2"},
      {Value::String(u"255"), "FF", "377"},
  };
  for (const RadixTextCase& c : cases) {
    SCOPED_TRACE(std::string(KindName(c.value.Kind())) + " " + c.hex);
    EXPECT_EQ(Narrow(HexText(c.value)), c.hex);
    EXPECT_EQ(Narrow(OctText(c.value)), c.octal);
  }
}

TEST(HexAndOctTextTest, OutOfRangeOverflowsInsteadOfWrapping) {
  // 2147483647.5 is less than one above the largest Long, but rounds to the even 2147483648 and
  // overflows, so the range applies to the rounded value.
  for (const Value& v : {Value::Double(2147483648.0), Value::Double(2147483647.5),
                         Value::Double(-2147483649.0), Value::FromCurrency({kCurrencyMax})}) {
    SCOPED_TRACE(Narrow(ToText(v)));
    ExpectError(ErrorNumber::Overflow, [&] { HexText(v); });
    ExpectError(ErrorNumber::Overflow, [&] { OctText(v); });
  }
  ExpectError(ErrorNumber::InvalidUseOfNull, [] { HexText(Value::Null()); });
  // A String has to parse as a number first, so this text gives a type mismatch.
  ExpectError(ErrorNumber::TypeMismatch, [] { OctText(Value::String(u"x")); });
}

// Whatever the text form writes, exponent forms included, the parse reads back to the same text.
TEST(TextRoundTripTest, ParseOfTheTextFormKeepsTheText) {
  for (const double v : {1.0 / 3, 2.0 / 3, 1e15, 1.5e300, 4.9406564584124654e-324, 1e-14,
                         -5.6789e-11, 123456789012345678.0, 0.1}) {
    const std::u16string text = ToText(Value::Double(v));
    // Texts are compared, not doubles: 1.0 / 3 is written as 0.333333333333333, which parses to a
    // slightly different double that still gives the same text.
    EXPECT_EQ(ToText(Value::Double(ParseNumber(text))), text) << Narrow(text);
  }
}

}  // namespace
}  // namespace kalvoro
