/*
 * Checks how literals with a radix prefix are read and how whole numbers are written in binary.
 * LeafRadix recognises the prefix, and RadixLiteralText turns such a literal into decimal text.
 * BinaryTextToValue and ToBinaryText convert between binary digits and a Currency. Input that
 * cannot be converted raises a numbered error.
 */
#include "calc/radix.h"

#include <gtest/gtest.h>

#include <string>

#include "support/expect_error.h"

namespace kalvoro {
namespace {

// Currency stores a count of fractional units, so a whole number is multiplied by the scale.
// Callers must keep the product within 64 bits; 562949953421311, the largest used, still fits.
Currency Whole(std::int64_t n) {
  return Currency{n * Currency::kScale};
}

TEST(LeafRadixTest, MatchesTheFourLowerCasePrefixesOnly) {
  EXPECT_EQ(LeafRadix(u"&d1"), RadixPrefix::Decimal);
  EXPECT_EQ(LeafRadix(u"&h"), RadixPrefix::Hexadecimal);
  EXPECT_EQ(LeafRadix(u"&o7"), RadixPrefix::Octal);
  EXPECT_EQ(LeafRadix(u"&b1"), RadixPrefix::Binary);
  EXPECT_EQ(LeafRadix(u"&H1"), RadixPrefix::None);
  EXPECT_EQ(LeafRadix(u"&x1"), RadixPrefix::None);
  EXPECT_EQ(LeafRadix(u"&"), RadixPrefix::None);
  EXPECT_EQ(LeafRadix(u"h&1"), RadixPrefix::None);
}

TEST(RadixLiteralTextTest, RewritesLiteralsAsDecimalText) {
  struct Case {
    std::u16string leaf;
    std::u16string text;
  };
  // Octal values that fit in 16 or 32 bits are read as signed: &o177777 is 65535, which gives -1.
  // In &h1e+1 the "+" takes up a place as a digit of 0, so the value is hexadecimal 1e01, or 7681.
  const Case cases[] = {
      {u"&hff", u"255"},
      {u"&hFF", u"255"},
      {u"&h38d7ea4c68000", u"1E+15"},
      {u"&h1e+1", u"7681"},
      {u"&h" + std::u16string(255, u'0') + u"1", u"1"},
      {u"&o177777", u"-1"},
      {u"&o100000", u"-32768"},
      {u"&o37777777777", u"-1"},
      {u"&o7.7", u"7"},
      {u"&b101.1", u"5"},
      {u"&b" + std::u16string(49, u'1'), u"562949953421311"},
      {u"&d1.5", u"1.5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RadixLiteralText(c.leaf), c.text);
}

TEST(RadixLiteralTextTest, FailsBeyondWhatItsArithmeticHolds) {
  // 16^256 is beyond the Double range even when its digit is 0.
  ExpectError(ErrorNumber::Overflow, [] { RadixLiteralText(u"&h" + std::u16string(257, u'0')); });
  ExpectError(ErrorNumber::Overflow, [] { RadixLiteralText(u"&o" + std::u16string(12, u'7')); });
  // Fifty ones are 1125899906842623, which exceeds 64 bits once scaled to Currency; forty-nine
  // still fit.
  ExpectError(ErrorNumber::Overflow, [] { RadixLiteralText(u"&b" + std::u16string(50, u'1')); });
  ExpectError(ErrorNumber::TypeMismatch, [] { RadixLiteralText(u"&b1x"); });
}

TEST(BinaryTextToValueTest, AddsEachDigitAtItsFaceValue) {
  EXPECT_EQ(BinaryTextToValue(u""), Whole(0));
  EXPECT_EQ(BinaryTextToValue(u"101"), Whole(5));
  EXPECT_EQ(BinaryTextToValue(u"12"), Whole(4));
  // A digit above 1 is not refused: 1 times 2 plus 9 is 11.
  EXPECT_EQ(BinaryTextToValue(u"19"), Whole(11));
  EXPECT_EQ(BinaryTextToValue(std::u16string(49, u'1')), Whole(562949953421311));
  ExpectError(ErrorNumber::TypeMismatch, [] { BinaryTextToValue(u"1 "); });
  ExpectError(ErrorNumber::TypeMismatch, [] { BinaryTextToValue(u"-"); });
}

TEST(ToBinaryTextTest, GivesDigitsWithoutLeadingZeros) {
  struct Case {
    std::int64_t value;
    std::u16string digits;
  };
  const Case cases[] = {
      {0, u"0"},
      {1, u"1"},
      {2, u"10"},
      {5, u"101"},
      {255, u"11111111"},
      {256, u"100000000"},
      {2147483647, std::u16string(31, u'1')},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToBinaryText(Whole(c.value)), c.digits) << c.value;
}

TEST(ToBinaryTextTest, OverflowsFromTwoToTheThirtyFirst) {
  ExpectError(ErrorNumber::Overflow, [] { ToBinaryText(Whole(2147483648)); });
}

}  // namespace
}  // namespace kalvoro
