#include "frontend/paste_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "screen/key_codes.h"
#include "support/screen_fixture.h"

namespace kalvoro {
namespace {

using namespace std::chrono_literals;

CalculatorKey Press(char16_t code) {
  return {.down = false, .code = static_cast<std::int16_t>(code)};
}
CalculatorKey Down(std::int16_t code) {
  return {.down = true, .code = code};
}

// A calculator whose keys are written down as they are delivered, on a clock that moves a
// millisecond a key.
class PasteQueueTest : public ::testing::Test {
 protected:
  PasteQueueTest() : f(22, 13) {}

  void FeedUntil(std::chrono::milliseconds fromNow) {
    queue.Feed(now + fromNow, [this] { return now; });
  }
  std::vector<CalculatorKey> Keys(std::u16string_view text) {
    delivered.clear();
    (void)queue.Paste(text);
    queue.Feed(PasteQueue::Clock::time_point::max());
    return delivered;
  }

  ScreenFixture f;
  PasteQueue::Clock::time_point now{};
  std::vector<CalculatorKey> delivered;
  PasteQueue queue{f.calc, [this](CalculatorKey key) {
                     delivered.push_back(key);
                     now += 1ms;
                     if (key.down) {
                       f.calc.KeyDown(key.code);
                     } else {
                       f.calc.KeyPress(key.code);
                     }
                   }};
};

TEST_F(PasteQueueTest, LineEndsAreEnterAndControlsAndCharactersBeyondThePlaneGo) {
  const CalculatorKey enter = Press(kEnterChar);
  struct Case {
    std::u16string text;
    std::vector<CalculatorKey> keys;
  };
  const Case cases[] = {
      {u"1\r\n2", {Press(u'1'), enter, Press(u'2')}},
      {u"1\n2\r3", {Press(u'1'), enter, Press(u'2'), enter, Press(u'3')}},
      {u"\n\r\r\n\n", {enter, enter, enter, enter}},  // LF CR is two line ends
      {u"\t1\x1b\x7f\x85", {Press(u'1')}},
      {u"x\U0001F600y", {Press(u'x'), Press(u'y')}},
      {std::u16string(u"a") + char16_t{0xDC00} + u"\u3042", {Press(u'a'), Press(u'\u3042')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Keys(c.text), c.keys) << c.text.size();
    EXPECT_EQ(CanPaste(c.text), !c.keys.empty());
  }
  EXPECT_FALSE(queue.Paste(u"\t\x1b\U0001F600"));
  EXPECT_FALSE(CanPaste(u"\t\x1b\U0001F600"));
  EXPECT_FALSE(queue.Pending());
}

TEST_F(PasteQueueTest, KeysTypedDuringAPasteWaitBehindItAndAfterItGoAtOnce) {
  ASSERT_TRUE(queue.Paste(u"12"));
  queue.Type(Down(kKeyLeft));
  queue.Type(Press(u'3'));
  EXPECT_TRUE(delivered.empty());  // nothing before the front end feeds it
  EXPECT_TRUE(queue.Paste(u"4"));  // a second paste goes behind them all
  queue.Feed(PasteQueue::Clock::time_point::max());
  EXPECT_EQ(delivered, (std::vector<CalculatorKey>{Press(u'1'), Press(u'2'), Down(kKeyLeft),
                                                   Press(u'3'), Press(u'4')}));
  EXPECT_EQ(f.BoardRows()[0].substr(0, 3), u"134");
  EXPECT_FALSE(queue.Pending());
  queue.Type(Press(u'5'));
  EXPECT_EQ(delivered.back(), Press(u'5'));
}

TEST_F(PasteQueueTest, ASliceEndsAtItsDeadlineAfterOneKeyAtLeast) {
  struct Case {
    std::chrono::milliseconds deadline;
    std::size_t keys;
  };
  // Each key takes a millisecond: a slice ends with the key that reaches its deadline.
  const Case cases[] = {{0ms, 1}, {-5ms, 1}, {1ms, 1}, {2ms, 2}, {5ms, 5}, {6ms, 5}};
  for (const Case& c : cases) {
    delivered.clear();
    ASSERT_TRUE(queue.Paste(u"12345"));
    FeedUntil(c.deadline);
    EXPECT_EQ(delivered.size(), c.keys) << c.deadline.count();
    EXPECT_EQ(queue.Pending(), c.keys < 5);
    queue.End();
  }
  // The next slice goes on where the last one stopped.
  delivered.clear();
  ASSERT_TRUE(queue.Paste(u"678"));
  FeedUntil(2ms);
  FeedUntil(2ms);
  EXPECT_EQ(delivered, (std::vector<CalculatorKey>{Press(u'6'), Press(u'7'), Press(u'8')}));
}

TEST_F(PasteQueueTest, AClosingWindowOrTheProgramsEndDropsTheRest) {
  ASSERT_TRUE(queue.Paste(u"1+1\r2+2\r"));
  FeedUntil(2ms);
  queue.End();
  EXPECT_FALSE(queue.Pending());
  queue.Feed(PasteQueue::Clock::time_point::max());
  EXPECT_EQ(delivered.size(), 2U);

  // A pasted exit ends the program: no key of the paste after it is delivered.
  delivered.clear();
  ASSERT_TRUE(queue.Paste(u"\rexit\r3\r"));
  queue.Feed(PasteQueue::Clock::time_point::max());
  EXPECT_TRUE(f.calc.Ended());
  EXPECT_EQ(delivered.size(), 6U);
  EXPECT_FALSE(queue.Pending());
  EXPECT_FALSE(queue.Paste(u"4"));
  EXPECT_FALSE(queue.Pending());
}

}  // namespace
}  // namespace kalvoro
