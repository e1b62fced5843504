/*
 * Checks the text trace that evaluating an expression leaves behind: lines of call count, depth
 * and expression text, newest first. The fixture evaluates a statement, closes it with
 * EndStatement and splits the whole trace, so a second statement in one test also returns the
 * lines of the first. Two tests set the public counter directly to reach large counts without that
 * many calls.
 */
#include "calc/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/evaluator.h"
#include "calc/value.h"
#include "state/mod_state.h"
#include "support/expect_error.h"

namespace kalvoro {
namespace {

// Lines of the trace text from the top, without their CR LF.
std::vector<std::u16string> Lines(const EvaluationTrace& trace) {
  const std::u16string text = trace.Text();
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  // Stepping by end + 2 skips the CR LF, so start equals the text's size after the last full line
  // and stays short of it if a tail lacks CR LF.
  for (std::size_t end; (end = text.find(u"\r\n", start)) != std::u16string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the text must end with CR LF";
  return lines;
}

using LineList = std::vector<std::u16string>;

class TraceTest : public ::testing::Test {
 protected:
  TraceTest() { state.ResetToFirstRun(); }

  LineList StatementLines(std::u16string_view text) {
    (void)calc.Evaluate(text, 1);  // only the trace it leaves is looked at
    calc.trace.EndStatement();
    return Lines(calc.trace);
  }

  // Must stay declared before calc, which is built from it: members are initialised in declaration
  // order.
  modState state;
  modCalc calc{state};
};

struct TraceCase {
  std::u16string text;
  LineList lines;  // newest first, the closing empty line included
};

class StatementTrace : public TraceTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(StatementTrace, ListsEveryCallNewestFirst) {
  EXPECT_EQ(StatementLines(GetParam().text), GetParam().lines);
}

// "-5" takes four calls: it becomes 0-5 one level down, whose operands 0 and 5 are then evaluated
// at depth 3.
INSTANTIATE_TEST_SUITE_P(
    Calls, StatementTrace,
    ::testing::Values(
        TraceCase{u"1+2", {u"", u"3 : 2 : 2", u"2 : 2 : 1", u"1 : 1 : 1+2"}},
        TraceCase{u"1/0", {u"", u"3 : 2 : 0", u"2 : 2 : 1", u"1 : 1 : 1/0"}},
        TraceCase{u"-5", {u"", u"4 : 3 : 5", u"3 : 3 : 0", u"2 : 2 : 0-5", u"1 : 1 : -5"}},
        TraceCase{u"((2))", {u"", u"3 : 3 : 2", u"2 : 2 : (2)", u"1 : 1 : ((2))"}},
        TraceCase{u"&hff", {u"", u"2 : 2 : 255", u"1 : 1 : &hff"}},
        TraceCase{u"sin0", {u"", u"2 : 2 : 0", u"1 : 1 : sin0"}},
        TraceCase{u"(1*2", {u"", u"1 : 1 : (1*2"}},
        // The pair is peeled even with nothing inside, and the empty call fails on its own line.
        TraceCase{u"()", {u"", u"2 : 2 : ", u"1 : 1 : ()"}},
        TraceCase{u"-(-5)",
                  {u"", u"8 : 6 : 5", u"7 : 6 : 0", u"6 : 5 : 0-5", u"5 : 4 : -5", u"4 : 3 : (-5)",
                   u"3 : 3 : 0", u"2 : 2 : 0-(-5)", u"1 : 1 : -(-5)"}},
        TraceCase{u"", {u"", u"1 : 1 : "}}));

TEST_F(TraceTest, StatementsAreSetOffByAnEmptyLine) {
  StatementLines(u"1");
  // The count starts again at 1 for the second statement, while the older lines stay below the
  // separator.
  EXPECT_EQ(StatementLines(u"2*3"),
            (LineList{u"", u"3 : 2 : 3", u"2 : 2 : 2", u"1 : 1 : 2*3", u"", u"1 : 1 : 1"}));
}

TEST_F(TraceTest, CountsAndDepthsShowAllTheirDigits) {
  const LineList lines = StatementLines(u"((((((((((((1))))))))))))");
  // Twelve calls peel the pairs and the thirteenth sees 1; the closing empty line makes 14. ASSERT
  // stops here, since the indexes below need that size.
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[1], u"13 : 13 : 1");
  EXPECT_EQ(lines[13], u"1 : 1 : ((((((((((((1))))))))))))");

  EvaluationTrace trace;
  trace.traceCount = 122;
  trace.TraceCall(u"x", 1234);
  EXPECT_EQ(trace.Text(), u"123 : 1234 : x\r\n");
}

TEST_F(TraceTest, TheCountStopsAtItsLimitWithoutALine) {
  EvaluationTrace trace;
  trace.traceCount = 32766;
  trace.TraceCall(u"a", 1);
  EXPECT_EQ(trace.traceCount, 32767);
  // The failed call must leave both the count and the text as they were.
  ExpectError(ErrorNumber::Overflow, [&] { trace.TraceCall(u"b", 1); });
  EXPECT_EQ(trace.traceCount, 32767);
  EXPECT_EQ(trace.Text(), u"32767 : 1 : a\r\n");
}

TEST_F(TraceTest, PiecesJoinToTheWholeText) {
  StatementLines(u"1+2*3");
  StatementLines(u"&b101");
  std::u16string joined;
  calc.trace.ForEachPiece([&joined](std::u16string_view piece) { joined += piece; });
  EXPECT_EQ(joined, calc.trace.Text());
  EXPECT_EQ(calc.trace.LineCount(), Lines(calc.trace).size());
}

}  // namespace
}  // namespace kalvoro
