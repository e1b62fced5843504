/*
 * Checks what the calculator leaves behind after a line is entered: the rows on screen, the cursor
 * position, the stored variables and the evaluation trace. Each test builds a fresh ScreenFixture,
 * feeds keystrokes to its calculator with "\r" as Enter, then reads the state back through
 * BoardRows and the calculator's View. A table covers the printed text in each output base and the
 * error messages, while the single tests cover state the rows cannot show. Base commands such as
 * seth act on later lines of the same calculator, so the order of the typed keys matters.
 */
#include "interpreter/result_output.h"

#include <gtest/gtest.h>

#include "calc/value_text.h"
#include "support/rows.h"
#include "support/screen_fixture.h"
#include "support/typing.h"

namespace kalvoro {
namespace {

struct OutputCase {
  std::u16string keys;  // typed on a fresh 22 x 4 screen
  // One entry for each of the four screen rows, blank ones included, because the whole board is
  // compared. A row filled to its last column is given as a plain string instead of through Row,
  // since it has no end marker.
  Rows rows;
};

class ResultRows : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ResultRows, PrintTheResultInTheOutputBase) {
  ScreenFixture f(22, 4);
  Type(f.calc, GetParam().keys);
  EXPECT_EQ(f.BoardRows(), GetParam().rows);
}

// Fractions are cut off before a base conversion: 2.9 prints as &h0002 and -0.5 in binary as zero.
// Hexadecimal and binary are padded and grouped in fours, so 65536 gives 0001 0000, but octal is
// not: 8.9 becomes 8, then &o10. For -1, hexadecimal prints FFFF FFFF while binary gives an error.
// The two name messages are separate strings matched to the letter: malformed names such as x0 or
// 1x get one, reserved words such as sin the other.
INSTANTIATE_TEST_SUITE_P(
    Bases, ResultRows,
    ::testing::Values(
        OutputCase{u"1+2\r", {Row(u"1+2"), Row(u" 3"), Row(u""), Row(u"")}},
        OutputCase{u"1/4\r", {Row(u"1/4"), Row(u" 0.25"), Row(u""), Row(u"")}},
        OutputCase{u"seth\r255\r", {Row(u"seth"), Row(u"255"), Row(u" &h00FF"), Row(u"")}},
        OutputCase{u"seth\r65536\r", {Row(u"seth"), Row(u"65536"), Row(u" &h0001 0000"), Row(u"")}},
        OutputCase{u"seth\r2.9\r", {Row(u"seth"), Row(u"2.9"), Row(u" &h0002"), Row(u"")}},
        OutputCase{u"seth\r4096\r", {Row(u"seth"), Row(u"4096"), Row(u" &h1000"), Row(u"")}},
        OutputCase{u"seth\r-1\r", {Row(u"seth"), Row(u"-1"), Row(u" &hFFFF FFFF"), Row(u"")}},
        OutputCase{u"setb\r5\r", {Row(u"setb"), Row(u"5"), Row(u" &b0000 0101"), Row(u"")}},
        OutputCase{u"setb\r0\r", {Row(u"setb"), Row(u"0"), Row(u" &b0000 0000"), Row(u"")}},
        OutputCase{u"setb\r-0.5\r", {Row(u"setb"), Row(u"-0.5"), Row(u" &b0000 0000"), Row(u"")}},
        // Four groups do not fit on a row of 21 cells: the result wraps.
        OutputCase{u"setb\r256\r",
                   {Row(u"setb"), Row(u"256"), u" &b0000 0001 0000 0000", Row(u"")}},
        OutputCase{u"setb\r-1\r", {Row(u"setb"), Row(u"-1"), Row(u" EX Error"), Row(u"")}},
        OutputCase{u"seto\r8.9\r", {Row(u"seto"), Row(u"8.9"), Row(u" &o10"), Row(u"")}},
        OutputCase{u"2*-3\r", {Row(u"2*-3"), Row(u" SN Error"), Row(u""), Row(u"")}},
        OutputCase{u"x=1/0\r", {Row(u"x=1/0"), Row(u" SN Error"), Row(u""), Row(u"")}},
        OutputCase{u"x1=5\r", {Row(u"x1=5"), Row(u""), Row(u""), Row(u"")}},
        OutputCase{u"x0=5\r", {Row(u"x0=5"), Row(u" Valiable name Error"), Row(u""), Row(u"")}},
        OutputCase{u"1x=5\r", {Row(u"1x=5"), Row(u" Valiable name Error"), Row(u""), Row(u"")}},
        OutputCase{u"sin=1\r", {Row(u"sin=1"), Row(u" Variable name Error"), Row(u""), Row(u"")}},
        OutputCase{u"&hff=1\r", {Row(u"&hff=1"), Row(u" Variable name Error"), Row(u""), Row(u"")}},
        // Every radix prefix is reserved, whatever follows it.
        OutputCase{u"&h1=1\r", {Row(u"&h1=1"), Row(u" Variable name Error"), Row(u""), Row(u"")}},
        OutputCase{u"&o7=1\r", {Row(u"&o7=1"), Row(u" Variable name Error"), Row(u""), Row(u"")}},
        OutputCase{u"&d1=1\r", {Row(u"&d1=1"), Row(u" Variable name Error"), Row(u""), Row(u"")}},
        OutputCase{u"&b1=1\r", {Row(u"&b1=1"), Row(u" Variable name Error"), Row(u""), Row(u"")}},
        OutputCase{u"clear=1\r",
                   {Row(u"clear=1"), Row(u" Variable name Error"), Row(u""), Row(u"")}},
        OutputCase{u"pi=3\r", {Row(u"pi=3"), Row(u" SN Error"), Row(u""), Row(u"")}}));

// Every command and every function, whole, is no variable's name; a longer name that starts
// with one is.
TEST(ResultOutputTest, CommandsAndFunctionsAreNoVariableNames) {
  for (const std::u16string name :
       {u"setd", u"seth", u"setb", u"seto", u"exit", u"cls", u"clear", u"abs", u"atn", u"cos",
        u"exp", u"fix", u"int", u"log", u"rnd", u"sin", u"sqr", u"tan"}) {
    // A new screen for each name keeps the message on row 1.
    ScreenFixture f(22, 4);
    Type(f.calc, name + u"=1\r");
    EXPECT_EQ(f.BoardRows()[1], Row(u" Variable name Error"))
        << std::string(name.begin(), name.end());
  }
  ScreenFixture f(22, 4);
  Type(f.calc, u"rnda=1\rclears=2\r");
  EXPECT_EQ(ToText(f.calc.View().LookupVariable(u"rnda")), u"1");
  EXPECT_EQ(ToText(f.calc.View().LookupVariable(u"clears")), u"2");
}

// On a row of nine cells the expression's message, one longer, runs into the next row.
TEST(ResultOutputTest, TheTwoSnMessagesDifferByATrailingSpace) {
  ScreenFixture f(10, 6);
  Type(f.calc, u"x=)\r");
  // The message is exactly nine characters, so the end marker in the tenth column survives and the
  // cursor goes to cell 20, the start of row 2.
  EXPECT_EQ(f.BoardRows()[1], u" SN Error¶");
  EXPECT_EQ(f.calc.View().Locate(), 20);
  ScreenFixture g(10, 6);
  Type(g.calc, u")\r");
  // The tenth character takes the marker's place and joins row 1 to row 2, so the next free row is
  // row 3, at cell 30.
  EXPECT_EQ(g.BoardRows()[1], u" SN Error ");
  EXPECT_EQ(g.calc.View().Locate(), 30);
}

TEST(ResultOutputTest, AResultLeavesTheCursorAfterItHiddenAndStoresAns) {
  ScreenFixture f(22, 4);
  Type(f.calc, u"1+2\r");
  // Positions count cells from the top left: row 1 starts at 22, and " 3" takes two cells.
  EXPECT_EQ(f.calc.View().Locate(), 22 + 2);
  EXPECT_EQ(f.calc.View().ResultShown(), -1);
  EXPECT_FALSE(f.host.cursorVisible);
  EXPECT_TRUE(f.host.timerEnabled);
  EXPECT_EQ(ToText(f.calc.View().LookupVariable(u"ans")), u"3");
  EXPECT_EQ(ToText(f.calc.View().ResultValue()), u"3");
  // The timer is running, yet a tick must not bring the cursor back while a result stands.
  f.calc.TimerTick();
  EXPECT_FALSE(f.host.cursorVisible);
}

TEST(ResultOutputTest, AFailedExpressionShowsTheCursorOnANewRow) {
  ScreenFixture f(22, 4);
  Type(f.calc, u"1/0\r");
  EXPECT_TRUE(f.calc.View().ResultValue().IsNull());
  EXPECT_EQ(f.calc.View().ResultShown(), 0);
  EXPECT_TRUE(f.host.cursorVisible);
  EXPECT_TRUE(f.host.timerEnabled);
  // The statement is on row 0 and the message on row 1, so the cursor starts row 2, at 2 * 22.
  EXPECT_EQ(f.calc.View().Locate(), 44);
}

TEST(ResultOutputTest, HexadecimalKeepsTheFullValueInAns) {
  ScreenFixture f(22, 6);
  Type(f.calc, u"seth\r2.9\r");
  EXPECT_EQ(ToText(f.calc.View().LookupVariable(u"ans")), u"2.9");
  // The result value is the truncated number that was printed, whereas ans keeps the fraction.
  EXPECT_EQ(ToText(f.calc.View().ResultValue()), u"2");
  // An operator typed straight after a result continues from it: the new line opens with the
  // printed value, &h2, and not with the 2.9 held in ans.
  Type(f.calc, u"+1\r");
  EXPECT_EQ(f.BoardRows()[3], Row(u" &h2+1"));
  EXPECT_EQ(f.BoardRows()[4], Row(u" &h0003"));
}

TEST(ResultOutputTest, ANegativeBinaryValueTakesTheErrorPathAfterStoringAns) {
  ScreenFixture f(22, 6);
  Type(f.calc, u"setb\r-1\r");
  // The evaluation itself succeeded, so ans is already set when printing in binary fails.
  EXPECT_EQ(ToText(f.calc.View().LookupVariable(u"ans")), u"-1");
  EXPECT_TRUE(f.calc.View().ResultValue().IsNull());
  EXPECT_EQ(f.calc.View().ResultShown(), 0);
  EXPECT_TRUE(f.host.timerEnabled);
  EXPECT_EQ(f.calc.View().Locate(), 66);
  // No separator and no reset: the count goes on from the failed statement.
  EXPECT_EQ(f.calc.View().Trace().traceCount, 4);
}

TEST(ResultOutputTest, NamesOfExactly255LettersAreTheLongestAccepted) {
  ScreenFixture f(40, 20);
  Type(f.calc, std::u16string(255, u'a') + u"=5\r");
  EXPECT_EQ(ToText(f.calc.View().LookupVariable(std::u16string(255, u'a'))), u"5");
  ScreenFixture g(40, 20);
  Type(g.calc, std::u16string(256, u'a') + u"=5\r");
  // The 258 characters typed before Enter fill rows 0 to 6 of a 40-column screen, which puts the
  // message on row 7.
  EXPECT_EQ(g.BoardRows()[7], Row(u" Valiable name Error", 40));
  EXPECT_EQ(g.calc.View().VarTable()[2].name, u"");
}

TEST(ResultOutputTest, AGoodAssignmentPrintsNothingAndEndsTheTrace) {
  ScreenFixture f(22, 4);
  Type(f.calc, u"x=2*3\r");
  // With nothing printed, the cursor is simply at the start of the row below the statement.
  EXPECT_EQ(f.calc.View().Locate(), 22);
  EXPECT_EQ(ToText(f.calc.View().LookupVariable(u"x")), u"6");
  EXPECT_EQ(ToText(f.calc.View().AssignedValue()), u"6");
  EXPECT_EQ(f.calc.View().Trace().traceCount, 0);
  EXPECT_EQ(f.calc.View().Trace().Text().substr(0, 2), u"\r\n");
}

// An assignment that was evaluated closes its trace, failed or not; one refused for its name
// evaluates nothing and leaves the trace as it was.
TEST(ResultOutputTest, AnAssignmentClosesTheTraceOnlyWhenItWasEvaluated) {
  struct Case {
    std::u16string keys;
    // True also for a statement that fails inside its expression, such as x=1+, and for pi=3,
    // which gets the SN message and not a name error.
    bool evaluated;
  };
  const Case cases[] = {{u"x=1+\r", true},  {u"x=(\r", true},   {u"pi=3\r", true},
                        {u"x0=5\r", false}, {u"1x=5\r", false}, {u"sin=1\r", false},
                        {u"&h1=1\r", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys.begin(), c.keys.end() - 1));
    ScreenFixture f(22, 4);
    // A count other than zero tells a trace that was reset from one that was never touched.
    f.calc.TraceForTesting().traceCount = 5;
    Type(f.calc, c.keys);
    const EvaluationTrace& trace = f.calc.View().Trace();
    if (c.evaluated) {
      EXPECT_GT(trace.LineCount(), 1u);
      EXPECT_EQ(trace.Text().substr(0, 2), u"\r\n");
      EXPECT_EQ(trace.traceCount, 0);
    } else {
      EXPECT_EQ(trace.LineCount(), 0u);
      EXPECT_EQ(trace.traceCount, 5);
    }
  }
}

TEST(ResultOutputTest, AResultWrittenOverTheSecondRowOfAWrappedStatement) {
  ScreenFixture f(5, 4);
  Type(f.calc, u"1+2+3");  // fills row 0 and joins it to row 1
  // Enter is pressed with the cursor back inside row 0, and still the whole statement is
  // evaluated, giving 6. The result takes row 1, the row the statement had been joined to, which
  // must end in its marker again.
  for (int i = 0; i < 3; ++i)
    f.calc.KeyDown(kKeyLeft);
  Type(f.calc, u"\r");
  EXPECT_EQ(f.BoardRows(), (Rows{u"1+2+3", u" 6  ¶", u"    ¶", u"    ¶"}));
}

}  // namespace
}  // namespace kalvoro
