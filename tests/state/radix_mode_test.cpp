/*
 * Checks the one-letter file text and the window title of the four number bases, and that each
 * letter leads back to its base while near misses yield none.
 */
#include "state/radix_mode.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvoro {
namespace {

TEST(RadixModeTest, EachBaseHasItsLetterAndTitle) {
  struct Case {
    Radix radix;
    std::u16string fileText;
    std::u16string title;
  };
  const Case cases[] = {
      {Radix::Decimal, u"d", u"Kalvoro v1.00 (10進数)"},
      {Radix::Hexadecimal, u"h", u"Kalvoro v1.00 (16進数)"},
      {Radix::Octal, u"o", u"Kalvoro v1.00 (8進数)"},
      {Radix::Binary, u"b", u"Kalvoro v1.00 (2進数)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RadixFileText(c.radix), c.fileText);
    EXPECT_EQ(RadixTitle(c.radix), c.title);
    EXPECT_EQ(RadixFromFileText(c.fileText), c.radix);
  }
}

TEST(RadixModeTest, OnlyTheFourLettersNameABase) {
  // The near misses include capitals, a doubled letter, a leading space and longer text that ends
  // in a valid letter, as "setd" does.
  for (std::u16string_view text : {u"", u"D", u"H", u"x", u"dd", u" d", u"&h", u"setd"}) {
    EXPECT_EQ(RadixFromFileText(text), std::nullopt);
  }
}

}  // namespace
}  // namespace kalvoro
