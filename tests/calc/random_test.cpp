/*
 * Checks that a new generator draws the same Singles each time and that its draws stay from 0 up
 * to, but not including, 1.
 */
#include "calc/random.h"

#include <gtest/gtest.h>

#include "calc/value_text.h"

namespace kalvoro {
namespace {

TEST(RandomGeneratorTest, EveryRunDrawsTheSameSequence) {
  RandomGenerator generator;
  const char16_t* const expected[] = {u"0.7055475", u"0.533424", u"0.5795186", u"0.2895625",
                                      u"0.301948"};
  for (const char16_t* text : expected) {
    EXPECT_EQ(ToText(Value::Single(generator.Next())), text);
  }
}

TEST(RandomGeneratorTest, StaysWithinZeroToOne) {
  RandomGenerator generator;
  // The state has 2^24 values, so this walks the whole cycle.
  for (int i = 0; i < (1 << 24); ++i) {
    const float r = generator.Next();
    // ASSERT stops at the first bad draw; EXPECT could report up to 16,777,216 of them.
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
  }
}

}  // namespace
}  // namespace kalvoro
