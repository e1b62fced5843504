/*
 * Checks that DecimalText and AppendDecimal write the same digits for a number, up to both ends of
 * the long long range.
 */
#include "calc/decimal_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kalvoro {
namespace {

TEST(DecimalTextTest, WritesPlainDigitsForTheWholeRange) {
  struct Case {
    long long number;
    std::string text;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {-1, "-1"},
      {32767, "32767"},
      {-32768, "-32768"},
      {std::numeric_limits<long long>::max(), "9223372036854775807"},
      {std::numeric_limits<long long>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    // Widening character by character is enough, because the digits and the minus sign are ASCII.
    // The same expected text then serves the narrow and the wide form.
    const std::u16string wide(c.text.begin(), c.text.end());
    EXPECT_EQ(DecimalText(c.number), wide) << c.text;

    // Appending keeps what was there.
    std::string narrow = "x=";
    AppendDecimal(narrow, c.number);
    EXPECT_EQ(narrow, "x=" + c.text);
    std::u16string appended = u"x=";
    AppendDecimal(appended, c.number);
    EXPECT_EQ(appended, u"x=" + wide);
  }
}

}  // namespace
}  // namespace kalvoro
