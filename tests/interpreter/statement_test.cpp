/*
 * Checks how the text at the cursor becomes a statement and what each command then does.
 * ReadLogicalLine collects the joined rows around the cursor, drops the spaces and lowers the
 * letters; ClassifyLine sorts a text into assignment, command or expression. The first tests call
 * these two directly. The rest type whole statements into a calculator and check the board, the
 * variables, the trace and the host.
 */
#include "interpreter/statement.h"

#include <gtest/gtest.h>

#include "calc/value_text.h"
#include "support/rows.h"
#include "support/screen_fixture.h"
#include "support/typing.h"

namespace kalvoro {
namespace {

// The sign must also have something after it: a= and cls= are expressions, and so is =5 with
// nothing before it. A command has to match the whole text, so setx is an expression.
TEST(ClassifyLineTest, AnEqualsSignAfterTheFirstCharacterMakesAnAssignment) {
  // Only letters are lowered, up to the edges of their ranges: "×" and "÷" are no letters, and
  // "ß" and "ÿ" have no capital here.
  struct Case {
    std::u16string text;
    std::int16_t kind;
    std::u16string lowered;
  };
  const Case cases[] = {
      {u"a=1", kAssignment, u"a=1"},   {u"a=", kExpression, u"a="},
      {u"=5", kExpression, u"=5"},     {u"a==1", kAssignment, u"a==1"},
      {u"cls=", kExpression, u"cls="}, {u"CLS", kCommand, u"cls"},
      {u"exit", kCommand, u"exit"},    {u"clear", kCommand, u"clear"},
      {u"setx", kExpression, u"setx"}, {u"Ｘ=1", kAssignment, u"ｘ=1"},
      {u"@AZ[", kExpression, u"@az["}, {u"¿ÀÞ×", kExpression, u"¿àþ×"},
      {u"÷ßÿ", kExpression, u"÷ßÿ"},   {u"＠Ａ", kExpression, u"＠ａ"},
      {u"Ｚ［", kExpression, u"ｚ［"},
  };
  for (const Case& c : cases) {
    // ClassifyLine lowers the text in place, so each case works on a copy.
    std::u16string text = c.text;
    EXPECT_EQ(ClassifyLine(text), c.kind);
    EXPECT_EQ(text, c.lowered);
  }
}

struct LineCase {
  Rows board;
  int locate;
  std::u16string text;
};

class ReadLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadLine, ReadsTheWholeLogicalLineWithoutSpaces) {
  BoardFixture f(6, 3);
  f.SetBoardRows(GetParam().board);
  f.board.SetLocate(GetParam().locate);
  EXPECT_EQ(ReadLogicalLine(f.board), GetParam().text);
}

// Cells 9 and 14 lie in the two joined rows of one line, and both give seth: the line is read from
// its first row wherever the cursor stands in it. Cell 8 is in a blank row and gives an empty text
// rather than an error.
INSTANTIATE_TEST_SUITE_P(
    Board, ReadLine,
    ::testing::Values(LineCase{{u"1 + 2¶", u"     ¶", u"     ¶"}, 1, u"1+2"},
                      LineCase{{u"1 + 2¶", u"     ¶", u"     ¶"}, 5, u"1+2"},   // on the marker
                      LineCase{{u"ab   ¶", u"S E T ", u"H    ¶"}, 9, u"seth"},  // joined rows
                      LineCase{{u"ab   ¶", u"S E T ", u"H    ¶"}, 14, u"seth"},
                      LineCase{{u"ab   ¶", u"     ¶", u"     ¶"}, 8, u""},
                      LineCase{{u"Ａ À Þ×", u"÷ßÿ  ¶", u"     ¶"}, 3, u"ａàþ×÷ßÿ"},
                      // The board's last cell is never part of a line.
                      LineCase{{u"ab   ¶", u"     ¶", u"123456"}, 12, u"12345"}));

TEST(StatementTest, EnterOnABlankRowDoesNothing) {
  ScreenFixture f(22, 4);
  f.calc.KeyDown(kKeyDown);
  for (int i = 0; i < 3; ++i)
    f.calc.KeyDown(kKeyRight);
  // One row down and three cells right is 22 + 3. The three spaces then move the cursor to 28, and
  // Enter leaves it there.
  ASSERT_EQ(f.calc.View().Locate(), 25);
  Type(f.calc, u"   \r");
  EXPECT_EQ(f.calc.View().Locate(), 28);
  EXPECT_EQ(f.calc.View().Trace().LineCount(), 0u);
}

TEST(StatementTest, EnterInTheMiddleRunsTheWholeLine) {
  ScreenFixture f(22, 4);
  Type(f.calc, u"12+30");
  // Four steps back from cell 5 put the cursor on the 2, yet the digit before it still belongs to
  // the statement: 12+30 gives 42.
  for (int i = 0; i < 4; ++i)
    f.calc.KeyDown(kKeyLeft);
  Type(f.calc, u"\r");
  EXPECT_EQ(f.BoardRows()[1], Row(u" 42"));
}

TEST(StatementTest, ClsBlanksTheBoardAndTheWindowWithoutANewRow) {
  ScreenFixture f(22, 4);
  // The second Enter leaves the shown result and opens row 2 for the command.
  Type(f.calc, u"1+2\r\rcls\r");
  EXPECT_EQ(f.BoardRows(), (Rows{Row(u""), Row(u""), Row(u""), Row(u"")}));
  EXPECT_EQ(f.calc.View().Locate(), 0);
  EXPECT_EQ(f.CursorCell(), 0);
  EXPECT_EQ(f.host.imageClears, 1);
}

struct RadixCase {
  std::u16string command;
  Radix radixMode;
  std::u16string title;
};

class RadixCommands : public ::testing::TestWithParam<RadixCase> {};

TEST_P(RadixCommands, SetTheBaseAndTheTitleAndOpenARow) {
  ScreenFixture f(22, 4);
  Type(f.calc, GetParam().command + u"\r");
  EXPECT_EQ(f.calc.View().RadixMode(), GetParam().radixMode);
  EXPECT_EQ(f.host.title, GetParam().title);
  // The row right below the command is opened, and the empty trace shows that nothing was
  // evaluated.
  EXPECT_EQ(f.calc.View().Locate(), 22);
  EXPECT_EQ(f.calc.View().Trace().LineCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RadixCommands,
    ::testing::Values(RadixCase{u"seth", Radix::Hexadecimal, u"Kalvoro v1.00 (16進数)"},
                      RadixCase{u"setb", Radix::Binary, u"Kalvoro v1.00 (2進数)"},
                      RadixCase{u"seto", Radix::Octal, u"Kalvoro v1.00 (8進数)"},
                      RadixCase{u"setd", Radix::Decimal, u"Kalvoro v1.00 (10進数)"},
                      RadixCase{u"S E T H", Radix::Hexadecimal, u"Kalvoro v1.00 (16進数)"}));

TEST(StatementTest, ClearResetsTheVariablesAndOpensARow) {
  ScreenFixture f(22, 6);
  Type(f.calc, u"x=5\r1+1\rclear\r");
  EXPECT_EQ(f.calc.View().VarTable()[2].name, u"");
  EXPECT_EQ(ToText(f.calc.View().LookupVariable(u"ans")), u"0");
  // 88 is 4 * 22: x=5, 1+1, its result and clear take a row each, and the cursor goes to the
  // fifth.
  EXPECT_EQ(f.calc.View().Locate(), 88);
}

TEST(StatementTest, ExitEndsTheProgramAtOnce) {
  ScreenFixture f(22, 4);
  Type(f.calc, u"exit\r");
  EXPECT_TRUE(f.host.ended);
  EXPECT_EQ(f.calc.View().Locate(), 4);  // no new row
  Type(f.calc, u"1");
  // Cell 4, right after the typed exit, still holds a space (32), so the key was dropped.
  EXPECT_EQ(f.calc.View().Cells()[4], 32);
}

TEST(StatementTest, CommandsLeaveTheResultAndTheTraceAlone) {
  ScreenFixture f(22, 6);
  Type(f.calc, u"1+2\r\rseth\r");
  EXPECT_EQ(ToText(f.calc.View().ResultValue()), u"3");
  EXPECT_EQ(f.calc.View().Trace().Text().substr(0, 2), u"\r\n");
  // The four lines come from 1+2; the second Enter and seth added none.
  EXPECT_EQ(f.calc.View().Trace().LineCount(), 4u);
}

}  // namespace
}  // namespace kalvoro
