/*
 * Hammers one calculator with 100000 random keys, timer ticks and resizes. After each step it
 * asserts that the board's invariant still holds and that the program has not ended. Before an
 * Enter, LineIsExit reads the line at the cursor, so that a typed exit does not cut the run short.
 */
#include "interpreter/calculator.h"

#include <gtest/gtest.h>

#include <random>

#include "interpreter/statement.h"
#include "screen/key_codes.h"
#include "support/screen_fixture.h"

namespace kalvoro {
namespace {

bool LineIsExit(const Board& screen) {
  try {
    return ReadLogicalLine(screen) == u"exit";
  } catch (const RuntimeError&) {
    // A line that cannot be read throws and counts as not being exit, so Enter is still pressed on
    // it and the calculator has to cope with the failure itself.
    return false;
  }
}

// Random keys of every kind, resizes among them: nothing may break the board or escape.
TEST(CalculatorTest, RandomKeysKeepTheBoardWhole) {
  ScreenFixture f(22, 13);
  std::mt19937 generator(1222);
  const std::u16string characters = u"0123456789+-*/%^().=e&hobdxyzsinclearsetexitpi ,$";
  std::uniform_int_distribution<int> kind(0, 99);
  std::uniform_int_distribution<std::size_t> character(0, characters.size() - 1);
  std::uniform_int_distribution<int> arrow(kKeyLeft, kKeyDown);  // the four codes run in a row
  std::uniform_int_distribution<int> side(0, 120);
  for (int key = 0; key < 100000; ++key) {
    const int k = kind(generator);
    if (k < 55) {
      f.calc.KeyPress(static_cast<std::int16_t>(characters[character(generator)]));
    } else if (k < 65) {
      f.calc.KeyPress(kBackspaceChar);
    } else if (k < 75) {
      // "exit" would end the run.
      if (!LineIsExit(f.calc.BoardForTesting())) f.calc.KeyPress(kEnterChar);
    } else if (k < 90) {
      f.calc.KeyDown(static_cast<std::int16_t>(arrow(generator)));
    } else if (k < 97) {
      f.calc.KeyDown(k % 2 == 0 ? kKeyInsert : kKeyDelete);
    } else if (k < 99) {
      f.calc.TimerTick();
    } else {
      // A side of 0 is in the range, so empty client areas are tried too.
      f.host.clientWidth = side(generator);
      f.host.clientHeight = side(generator) * 2;
      f.calc.Resize();
    }
    ASSERT_EQ(f.calc.View().BoardInvariantViolation(), std::nullopt) << "after key " << key;
    ASSERT_FALSE(f.calc.Ended());
  }
}

}  // namespace
}  // namespace kalvoro
