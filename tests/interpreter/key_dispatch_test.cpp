/*
 * Checks what a single key does to the board, the cursor and the result state, depending on what
 * came before it. Type sends characters through the calculator, and the tests then read the rows,
 * Locate, ResultShown and the trace. ResultShown links many of the cases: it is -1 while a result
 * stands under its statement, and the next key then continues from that answer or opens a fresh
 * row. After a failure it is 0, and the key is written where the cursor is.
 */
#include "interpreter/key_dispatch.h"

#include <gtest/gtest.h>

#include "calc/value_text.h"
#include "screen/key_codes.h"
#include "support/rows.h"
#include "support/screen_fixture.h"
#include "support/typing.h"

namespace kalvoro {
namespace {

TEST(KeyDispatchTest, OnlyAnInputMethodSwitchedOffLetsCharactersThrough) {
  // Composing, and statuses no host names: every character is dropped.
  for (const int status : {1, 0, 3, -1}) {
    // Each status gets a fresh calculator, so nothing let through under one can carry over to the
    // next.
    ScreenFixture f(22, 4);
    f.host.inputMethodStatus = static_cast<InputMethodStatus>(status);
    // Enter and Backspace arrive as characters as well, so the same gate holds them back.
    Type(f.calc, u"1+2\r\b");
    EXPECT_EQ(f.BoardRows()[0], Row(u"")) << status;
    EXPECT_EQ(f.calc.View().Locate(), 0) << status;
    EXPECT_EQ(f.calc.View().Trace().LineCount(), 0u) << status;
  }
  ScreenFixture f(22, 4);
  f.host.inputMethodStatus = InputMethodStatus::Off;
  Type(f.calc, u"1");
  EXPECT_EQ(f.BoardRows()[0], Row(u"1"));
}

// Cells count from 0 across the rows, six to a row here, so 6 is the first cell of the second row.
// ¶ stands for a row's end marker; a row without it is joined to the next.
struct BackspaceCase {
  Rows before;
  int locate;
  Rows after;
  int locateAfter;
};

class BackspaceTable : public ::testing::TestWithParam<BackspaceCase> {};

TEST_P(BackspaceTable, DeletesBeforeTheCursorWithinTheLine) {
  const BackspaceCase& c = GetParam();
  ScreenFixture f(6, 3);
  f.SetBoardRows(c.before);
  f.PresetBoard().SetLocate(c.locate);
  Type(f.calc, u"\b");
  EXPECT_EQ(f.BoardRows(), c.after);
  EXPECT_EQ(f.calc.View().Locate(), c.locateAfter);
  // The drawn cursor is compared just where the key moved it; in the two cases that change
  // nothing, locate alone is checked.
  if (c.locateAfter != c.locate) {
    EXPECT_EQ(f.CursorCell(), c.locateAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BackspaceTable,
    ::testing::Values(
        // At cell 0, and at the start of a logical line: nothing.
        BackspaceCase{{u"ab   ¶", u"cd   ¶", u"     ¶"}, 0, {u"ab   ¶", u"cd   ¶", u"     ¶"}, 0},
        BackspaceCase{{u"ab   ¶", u"cd   ¶", u"     ¶"}, 6, {u"ab   ¶", u"cd   ¶", u"     ¶"}, 6},
        // Inside the line: the rest moves left up to the marker.
        BackspaceCase{{u"abcde¶", u"     ¶", u"     ¶"}, 3, {u"abde ¶", u"     ¶", u"     ¶"}, 2},
        // Across a joined row end.
        BackspaceCase{{u"abcdef", u"gh   ¶", u"     ¶"}, 2, {u"acdefg", u"h    ¶", u"     ¶"}, 1},
        // On the marker: the cell before it is blanked, nothing shifts.
        BackspaceCase{{u"abcde¶", u"     ¶", u"     ¶"}, 5, {u"abcd ¶", u"     ¶", u"     ¶"}, 4}));

TEST(KeyDispatchTest, BackspaceOnAMarkerLeavesAShownResultShown) {
  ScreenFixture f(22, 4);
  Type(f.calc, u"1+2\r");
  ASSERT_EQ(f.calc.View().ResultShown(), -1);
  // Cell 21 is the first row's marker, where nothing shifts and -1 stays. Cell 23, used next,
  // holds the 3 of the result: Backspace there deletes cell 22 by shifting the row, and that sets
  // the state to 0.
  f.PresetBoard().SetLocate(21);
  Type(f.calc, u"\b");
  EXPECT_EQ(f.calc.View().ResultShown(), -1);
  f.PresetBoard().SetLocate(23);
  Type(f.calc, u"\b");
  EXPECT_EQ(f.calc.View().ResultShown(), 0);
}

TEST(KeyDispatchTest, EnterAfterAResultOnlyOpensARowAndResetsTheCount) {
  ScreenFixture f(22, 4);
  Type(f.calc, u"1+2\r");
  const std::size_t lines = f.calc.View().Trace().LineCount();
  // Set by hand, so that a reset to 0 can be told from a count that was 0 already.
  f.calc.TraceForTesting().traceCount = 5;
  Type(f.calc, u"\r");
  // 44 is 2 * 22, the row below the result. The unchanged line count further down shows that no
  // statement was evaluated.
  EXPECT_EQ(f.calc.View().Locate(), 44);
  EXPECT_EQ(f.calc.View().ResultShown(), 0);
  EXPECT_EQ(f.calc.View().Trace().traceCount, 0);
  EXPECT_EQ(f.calc.View().Trace().LineCount(), lines);
  EXPECT_EQ(f.BoardRows()[2], Row(u""));
}

struct ContinueCase {
  std::u16string keys;
  std::u16string row;  // the row after the result
};

class ContinueFromAnswer : public ::testing::TestWithParam<ContinueCase> {};

// Rows 0 to 2 hold the command, the number and its result, so the continued statement is on row 3.
// The answer is written there without the result row's zero padding: 255 is printed as &h00FF but
// continued as &hFF.
TEST_P(ContinueFromAnswer, AnOperatorAfterAResultStartsFromTheAnswer) {
  ScreenFixture f(22, 6);
  Type(f.calc, GetParam().keys);
  EXPECT_EQ(f.BoardRows()[3], Row(GetParam().row));
  EXPECT_EQ(f.calc.View().ResultShown(), 0);
}

INSTANTIATE_TEST_SUITE_P(Bases, ContinueFromAnswer,
                         ::testing::Values(ContinueCase{u"seth\r255\r*", u" &hFF*"},
                                           ContinueCase{u"setb\r5\r-", u" &b101-"},
                                           ContinueCase{u"seto\r8\r+", u" &o10+"},
                                           ContinueCase{u"setd\r1/4\r^", u" 0.25^"},
                                           ContinueCase{u"setd\r6\r%", u" 6%"},
                                           ContinueCase{u"setd\r6\r/", u" 6/"},
                                           // Any other character starts a fresh row.
                                           ContinueCase{u"setd\r6\r7", u"7"},
                                           ContinueCase{u"setd\r6\r(", u"("}));

TEST(KeyDispatchTest, AfterAFailureAnOperatorIsWrittenWhereTheCursorIs) {
  ScreenFixture f(22, 4);
  Type(f.calc, u"1/0\r+");
  // The failed division left ResultShown at 0, so no answer is put before the sign.
  EXPECT_EQ(f.BoardRows()[2], Row(u"+"));
}

TEST(KeyDispatchTest, ControlCodesAreWrittenLikeCharacters) {
  ScreenFixture f(22, 4);
  f.calc.KeyPress(kEscapeChar);
  f.calc.KeyPress(9);
  EXPECT_EQ(f.calc.View().Cells()[0], kEscapeChar);
  EXPECT_EQ(f.calc.View().Cells()[1], 9);
}

TEST(KeyDispatchTest, TheErrorPathReportsAFaultAndOpensARow) {
  ScreenFixture f(22, 4);
  Type(f.calc, u"setb\r4294967296\r");  // too large for the 32-bit conversion
  EXPECT_EQ(f.BoardRows()[2], Row(u" EX Error"));
  // 4294967296 is 2^32, one more than 32 bits can hold. ans is stored before the conversion fails,
  // so it keeps the number while the result is null.
  EXPECT_TRUE(f.calc.View().ResultValue().IsNull());
  EXPECT_EQ(f.calc.View().Locate(), 66);
  EXPECT_TRUE(f.host.timerEnabled);
  EXPECT_FALSE(f.host.cursorVisible);  // hidden by the expression; the blink brings it back
  f.calc.TimerTick();
  EXPECT_TRUE(f.host.cursorVisible);
  EXPECT_EQ(ToText(f.calc.View().LookupVariable(u"ans")), u"4294967296");
}

}  // namespace
}  // namespace kalvoro
