/*
 * Evaluates expression texts with modCalc and checks the kind and the text of the value each one
 * gives; a text that cannot be evaluated gives Null. The fixture sets up a fresh state and a
 * calculator built on it, Run evaluates a text as one statement, and ExpectResult compares the
 * outcome. Tests that need variables store them in the state first. The later tests push text
 * length, call count and nesting depth to the limits of a signed 16-bit number, and finish with
 * random texts.
 */
#include "calc/evaluator.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "calc/value_text.h"
#include "state/mod_state.h"

namespace kalvoro {
namespace {

class EvaluatorTest : public ::testing::Test {
 protected:
  EvaluatorTest() { state.ResetToFirstRun(); }

  // Evaluates like one statement: the count starts at 1 and the trace is closed afterwards.
  Value Run(std::u16string_view text) {
    Value result = calc.Evaluate(text, 1);
    calc.trace.EndStatement();
    return result;
  }

  // Must stay declared before calc, which is built from it: members are constructed in the order
  // of their declaration and destroyed in reverse.
  modState state;
  modCalc calc{state};
};

struct EvalCase {
  std::u16string text;
  VarKind kind;
  std::u16string valueText;  // ignored for Null
};

// googletest finds this overload by argument-dependent lookup and uses it to show a case in its
// messages. Characters outside ASCII are shown as "?".
void PrintTo(const EvalCase& c, std::ostream* os) {
  for (char16_t ch : c.text)
    *os << static_cast<char>(ch < 128 ? ch : '?');
}

// Compares the kinds by name, so that a failure shows words and not enumerator numbers. With a
// wrong kind the ASSERT leaves this helper before the value is looked at; the calling test carries
// on.
void ExpectResult(const Value& result, const EvalCase& expected) {
  ASSERT_EQ(KindName(result.Kind()), KindName(expected.kind));
  if (!result.IsNull()) {
    EXPECT_EQ(ToText(result), expected.valueText);
  }
}

// googletest builds a new fixture for each parameter, so variables, trace lines and drawn random
// numbers of one case cannot reach another.
class EvaluateTable : public EvaluatorTest, public ::testing::WithParamInterface<EvalCase> {};

// A text is split at the rightmost operator of its loosest level, and both sides are evaluated in
// turn. So 2^3^2 is (2^3)^2 = 64, and 1-2-3 is (1-2)-3 = -4. In 2*-3 the minus is the looser
// operator, which leaves "2*" on the left; that has an empty right side, so the result is Null. A
// leading sign is worked as 0 and the rest: -2^2 becomes 0-2^2 = -4.
TEST_P(EvaluateTable, GivesTheListedResult) {
  const EvalCase& c = GetParam();
  ExpectResult(Run(c.text), c);
}

// Grammar: levels, grouping from the left, signs at position 1 only, one pair a call.
INSTANTIATE_TEST_SUITE_P(
    Grammar, EvaluateTable,
    ::testing::Values(
        EvalCase{u"1+2*3", VarKind::Double, u"7"}, EvalCase{u"2*3+4", VarKind::Double, u"10"},
        EvalCase{u"(1+2)*3", VarKind::Double, u"9"}, EvalCase{u"1-2-3", VarKind::Double, u"-4"},
        EvalCase{u"8/2*4", VarKind::Double, u"16"}, EvalCase{u"2^3^2", VarKind::Double, u"64"},
        EvalCase{u"7%3", VarKind::Long, u"1"}, EvalCase{u"-2^2", VarKind::Double, u"-4"},
        EvalCase{u"-1-2", VarKind::Double, u"-3"}, EvalCase{u"+5", VarKind::Double, u"5"},
        EvalCase{u"-(-5)", VarKind::Double, u"5"}, EvalCase{u"2*(-3)", VarKind::Double, u"-6"},
        EvalCase{u"2*-3", VarKind::Null, u""}, EvalCase{u"2^-1", VarKind::Null, u""},
        EvalCase{u"1e+5", VarKind::Double, u"100000"}, EvalCase{u"1e5", VarKind::Double, u"100000"},
        EvalCase{u"2+1e+5", VarKind::Double, u"100002"}, EvalCase{u"1e-5", VarKind::Null, u""},
        EvalCase{u"1/0", VarKind::Null, u""}, EvalCase{u"1%0", VarKind::Null, u""},
        EvalCase{u"0/0", VarKind::Null, u""}, EvalCase{u"0/5", VarKind::Double, u"0"},
        EvalCase{u"1/4", VarKind::Double, u"0.25"}, EvalCase{u"(1)(2)", VarKind::Null, u""},
        EvalCase{u"(1", VarKind::Null, u""}, EvalCase{u"1)", VarKind::Null, u""},
        EvalCase{u"()", VarKind::Null, u""}, EvalCase{u".5", VarKind::Null, u""},
        EvalCase{u"0.5", VarKind::Double, u"0.5"}, EvalCase{u"", VarKind::Null, u""},
        EvalCase{u"*5", VarKind::Null, u""}, EvalCase{u"2*", VarKind::Null, u""},
        EvalCase{u"1++2", VarKind::Null, u""}, EvalCase{u"--5", VarKind::Null, u""},
        EvalCase{u"12abc", VarKind::Null, u""}, EvalCase{u"1.2.3", VarKind::Null, u""},
        EvalCase{u"1 + 2", VarKind::Null, u""}, EvalCase{u"((2))", VarKind::Double, u"2"},
        EvalCase{u"(1*2", VarKind::Null, u""},
        // Every zero divisor gives Null, for "/" and "%" alike; "%" rounds its divisor first.
        EvalCase{u"1/0.0", VarKind::Null, u""}, EvalCase{u"1%0.0", VarKind::Null, u""},
        EvalCase{u"1/0e5", VarKind::Null, u""}, EvalCase{u"-1/0", VarKind::Null, u""},
        EvalCase{u"1/(1-1)", VarKind::Null, u""}, EvalCase{u"1%(1-1)", VarKind::Null, u""},
        EvalCase{u"1/x", VarKind::Null, u""}, EvalCase{u"1%x", VarKind::Null, u""},
        EvalCase{u"1%0.4", VarKind::Null, u""}, EvalCase{u"1%0.6", VarKind::Long, u"0"},
        EvalCase{u"1/0.0001", VarKind::Double, u"10000"}, EvalCase{u"0%5", VarKind::Long, u"0"},
        EvalCase{u"1/", VarKind::Null, u""}, EvalCase{u"1%", VarKind::Null, u""},
        EvalCase{u"/1", VarKind::Null, u""}, EvalCase{u"1/()", VarKind::Null, u""}));

// Functions, by their first three letters, and leaves.
INSTANTIATE_TEST_SUITE_P(
    FunctionsAndLeaves, EvaluateTable,
    ::testing::Values(
        EvalCase{u"abs(-5)", VarKind::Double, u"5"}, EvalCase{u"abs-5", VarKind::Null, u""},
        EvalCase{u"fix(-2.5)", VarKind::Double, u"-2"},
        EvalCase{u"int(-2.5)", VarKind::Double, u"-3"}, EvalCase{u"sin", VarKind::Null, u""},
        EvalCase{u"sin0", VarKind::Double, u"0"}, EvalCase{u"cos0", VarKind::Double, u"1"},
        EvalCase{u"atn1*4", VarKind::Double, u"3.14159265358979"},
        EvalCase{u"exp1", VarKind::Double, u"2.71828182845905"},
        EvalCase{u"log1", VarKind::Double, u"0"}, EvalCase{u"tan0", VarKind::Double, u"0"},
        EvalCase{u"sqr(16)", VarKind::Double, u"4"}, EvalCase{u"sqr(-1)", VarKind::Null, u""},
        EvalCase{u"log0", VarKind::Null, u""}, EvalCase{u"abs", VarKind::Null, u""},
        EvalCase{u"fix", VarKind::Null, u""}, EvalCase{u"cost", VarKind::Double, u"1"},
        EvalCase{u"rnd2", VarKind::Integer, u"0"}, EvalCase{u"x", VarKind::Integer, u"0"},
        EvalCase{u"x0", VarKind::Integer, u"0"}, EvalCase{u"ans", VarKind::Integer, u"0"},
        EvalCase{u"pi", VarKind::Double, u"3.141592654"},
        EvalCase{u"sin(pi/6)", VarKind::Double, u"0.500000000059208"},
        EvalCase{u"e-1", VarKind::Double, u"-1"}, EvalCase{u"e+1", VarKind::Null, u""},
        EvalCase{u"one+1", VarKind::Null, u""}, EvalCase{u"X", VarKind::Null, u""},
        EvalCase{u"&d12", VarKind::Double, u"12"}, EvalCase{u"&d", VarKind::Null, u""}));

// Radix literals are rewritten as decimal text and read again.
INSTANTIATE_TEST_SUITE_P(
    RadixLiterals, EvaluateTable,
    ::testing::Values(
        EvalCase{u"&hff", VarKind::Double, u"255"}, EvalCase{u"&hffff", VarKind::Double, u"65535"},
        EvalCase{u"&hffffffff", VarKind::Double, u"4294967295"},
        EvalCase{u"&h", VarKind::Double, u"0"}, EvalCase{u"&h1.8", VarKind::Double, u"1"},
        EvalCase{u"&h.8", VarKind::Double, u"0"}, EvalCase{u"&h1g", VarKind::Double, u"16"},
        EvalCase{u"&h38d7ea4c67fff", VarKind::Double, u"999999999999999"},
        EvalCase{u"&h38d7ea4c68000", VarKind::Null, u""},
        EvalCase{u"&hff+1", VarKind::Double, u"256"}, EvalCase{u"&h1e+1", VarKind::Double, u"7681"},
        EvalCase{u"&h-1", VarKind::Double, u"-1"}, EvalCase{u"&o17", VarKind::Double, u"15"},
        EvalCase{u"&o18", VarKind::Double, u"1"}, EvalCase{u"&o", VarKind::Double, u"0"},
        EvalCase{u"&o7.7", VarKind::Double, u"7"}, EvalCase{u"&o177777", VarKind::Double, u"-1"},
        EvalCase{u"&o200000", VarKind::Double, u"65536"}, EvalCase{u"&b101", VarKind::Double, u"5"},
        EvalCase{u"&b12", VarKind::Double, u"4"}, EvalCase{u"&b1x", VarKind::Null, u""},
        EvalCase{u"&b", VarKind::Double, u"0"}, EvalCase{u"&b1.1", VarKind::Double, u"1"},
        EvalCase{u"&b" + std::u16string(49, u'1'), VarKind::Double, u"562949953421311"},
        EvalCase{u"&b" + std::u16string(50, u'1'), VarKind::Null, u""},
        EvalCase{u"&d1.5", VarKind::Double, u"1.5"}, EvalCase{u"&d(1+2)", VarKind::Double, u"3"},
        EvalCase{u"&H1", VarKind::Null, u""}));

TEST_F(EvaluatorTest, RndDrawsTheFixedSequenceAsSingles) {
  const Value first = Run(u"rnd");
  ASSERT_EQ(first.Kind(), VarKind::Single);
  EXPECT_EQ(ToText(first), u"0.7055475");
  // The second statement carries the sequence on, so the generator must live as long as the
  // calculator or its state, not as long as one statement.
  EXPECT_EQ(ToText(Run(u"rnd")), u"0.533424");
}

TEST_F(EvaluatorTest, VariablesKeepTheirStoredKind) {
  ASSERT_FALSE(state.StoreVariable(u"x", Value::Long(7)).IsNull());
  ASSERT_FALSE(state.StoreVariable(u"s", Value::String(u"12")).IsNull());
  const Value x = Run(u"x");
  // A variable standing alone comes back as it was stored. A number literal such as 7 would be a
  // Double.
  EXPECT_EQ(x.Kind(), VarKind::Long);
  // A stored text takes part as a number.
  ExpectResult(Run(u"s+4"), {u"", VarKind::Double, u"16"});
  // A function name is its first three letters and takes the rest of the text as its argument,
  // with or without parentheses. Abs keeps the Long, where abs(-5) gives a Double because its
  // argument is one.
  ExpectResult(Run(u"absx"), {u"", VarKind::Long, u"7"});
}

// Only a variable can hold a Currency, a String or a Boolean; a zero of each divides to Null.
TEST_F(EvaluatorTest, ZeroDivisorsFromVariablesGiveNull) {
  // A zero creates no entry, so each zero goes to a name that exists.
  ASSERT_FALSE(state.StoreVariable(u"c", Value::FromCurrency({10000})).IsNull());
  // Currency counts in units of 1/10000, so 10000 above is the amount 1 that creates the entry,
  // and this line then sets it to zero.
  ASSERT_FALSE(state.StoreVariable(u"c", Value::FromCurrency({0})).IsNull());
  ASSERT_FALSE(state.StoreVariable(u"s", Value::String(u"0")).IsNull());
  ASSERT_FALSE(state.StoreVariable(u"b", Value::Boolean(true)).IsNull());
  ASSERT_FALSE(state.StoreVariable(u"b", Value::Boolean(false)).IsNull());
  ASSERT_FALSE(state.StoreVariable(u"n", Value::Double(1)).IsNull());
  // Negative zero has its own bit pattern but must count as a zero divisor too.
  ASSERT_FALSE(state.StoreVariable(u"n", Value::Double(-0.0)).IsNull());
  // The last two rows have the zero on the left, which is no error: dividing a Currency gives a
  // Double, and taking its remainder gives a Long.
  const EvalCase cases[] = {
      {u"1/c", VarKind::Null, u""},  {u"1%c", VarKind::Null, u""}, {u"c/c", VarKind::Null, u""},
      {u"1/s", VarKind::Null, u""},  {u"1%s", VarKind::Null, u""}, {u"1/b", VarKind::Null, u""},
      {u"1%b", VarKind::Null, u""},  {u"1/n", VarKind::Null, u""}, {u"c/1", VarKind::Double, u"0"},
      {u"c%3", VarKind::Long, u"0"},
  };
  for (const EvalCase& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    ExpectResult(Run(c.text), c);
  }
}

TEST_F(EvaluatorTest, LeavesTheCallersTextAlone) {
  const std::u16string text = u"-(1+2)";
  // The leading minus is worked as 0-(1+2). That rewriting must not show in the string the caller
  // passed.
  EXPECT_EQ(ToText(calc.Evaluate(text, 1)), u"-3");
  EXPECT_EQ(text, u"-(1+2)");
}

std::u16string Repeat(std::u16string_view unit, std::size_t times) {
  std::u16string text;
  for (std::size_t i = 0; i < times; ++i)
    text += unit;
  return text;
}

// The longest texts nest as deep as the evaluator can go; none may overflow the C++ stack.
TEST_F(EvaluatorTest, LongestTextsEvaluateWithoutExhaustingTheStack) {
  // 16,383 times two characters and one more make 32,767, the greatest length accepted. Each split
  // takes the last "+1" off, so the leftmost 1 is reached 16,384 levels deep.
  const std::u16string sum = Repeat(u"1+", 16383) + u"1";
  ASSERT_EQ(sum.size(), 32767u);
  ExpectResult(Run(sum), {u"", VarKind::Double, u"16384"});

  // Each pair of parentheses costs one level, so this text has the same length and the same depth
  // as the sum above.
  const std::u16string nested = Repeat(u"(", 16383) + u"1" + Repeat(u")", 16383);
  ExpectResult(Run(nested), {u"", VarKind::Double, u"1"});

  // Four calls a level: -(x), 0-(x), then 0 and (x).
  const std::u16string negations = Repeat(u"-(", 8000) + u"5" + Repeat(u")", 8000);
  ExpectResult(Run(negations), {u"", VarKind::Double, u"5"});

  // Each "&d" hands the text after it on as a new text to evaluate, so the prefixes nest 16,383
  // deep.
  ExpectResult(Run(Repeat(u"&d", 16383) + u"1"), {u"", VarKind::Double, u"1"});

  // Every "-" after the first leaves an empty right side.
  EXPECT_TRUE(Run(Repeat(u"-", 32766) + u"5").IsNull());
}

TEST_F(EvaluatorTest, TextsLongerThanPositionsCanCountFail) {
  // Leading zeros stretch the number to 32,767 characters without changing its value of 1.
  const std::u16string longest = Repeat(u"0", 32766) + u"1";
  ExpectResult(Run(longest), {u"", VarKind::Double, u"1"});
  // With 32,768 characters the last position no longer fits in a signed 16-bit number, so the text
  // fails although its digits would be valid.
  EXPECT_TRUE(Run(longest + u"1").IsNull());
}

// A statement has at most 32,767 traced calls; the next increment fails its call.
TEST_F(EvaluatorTest, TraceCountOverflowFailsTheStatement) {
  const std::u16string sum = Repeat(u"1+", 16383) + u"1";  // exactly 32,767 calls
  // Evaluate is called directly here. Run would close the statement, which starts the count again
  // at 1, and the limit would not be met by the next call.
  EXPECT_FALSE(calc.Evaluate(sum, 1).IsNull());
  EXPECT_EQ(calc.trace.traceCount, 32767);
  const std::size_t lines = calc.trace.LineCount();
  // Even the shortest text is refused once the count is used up. The refused call must add no line
  // and must leave the count where it stands.
  EXPECT_TRUE(calc.Evaluate(u"1", 1).IsNull());
  EXPECT_EQ(calc.trace.LineCount(), lines);
  EXPECT_EQ(calc.trace.traceCount, 32767);
}

TEST_F(EvaluatorTest, UnbalancedParenthesesOverflowTheCarriedCounter) {
  // Scan 2 starts where scan 1 ended, so 32,767 closing parentheses overflow the counter.
  EXPECT_TRUE(Run(u"1" + std::u16string(32766, u')')).IsNull());
}

TEST_F(EvaluatorTest, DepthBeyondSixteenBitsFailsTheCallThatWouldNestDeeper) {
  // The call itself may run at depth 32,767, but the text inside its parentheses would need depth
  // 32,768.
  EXPECT_TRUE(calc.Evaluate(u"(1)", 32767).IsNull());
  // No EndStatement has run since the last call, so the count is set back by hand.
  calc.trace.traceCount = 0;
  // A plain number needs no deeper call, so the greatest depth is still allowed.
  EXPECT_EQ(ToText(calc.Evaluate(u"1", 32767)), u"1");
}

// Random texts over the evaluator's alphabet: a value or Null, and never an exception.
TEST_F(EvaluatorTest, RandomTextsGiveAValueOrNull) {
  const std::u16string alphabet = u"0123456789+-*/%^().e&dhobxpianslqrtfgc ,$";
  // A fixed seed makes a failure come back on the next run with the same standard library.
  std::mt19937 generator(20261222);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int i = 0; i < 20000; ++i) {
    std::u16string text;
    const int n = length(generator);
    for (int k = 0; k < n; ++k)
      text += alphabet[pick(generator)];
    // The results are not looked at, as nothing predicts them. One calculator serves all 20,000
    // texts, so each starts with the trace and the random sequence that the earlier ones left.
    EXPECT_NO_THROW(Run(text));
  }
}

}  // namespace
}  // namespace kalvoro
