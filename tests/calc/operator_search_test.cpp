/*
 * Checks two ways to find the operator at which a text is split. ScanForOperator searches one
 * slice directly; OperatorIndex is built once from the whole source and then asked about slices of
 * it. A table fixes the answers of the scan, and the scan then serves as the reference for the
 * index: kind, position and symbol must agree, or both must raise the same error. Positions count
 * from 1 within the slice and include the "0" that a slice can be given in front.
 */
#include "calc/operator_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "calc/value.h"

namespace kalvoro {
namespace {

using Kind = OperatorMatch::Kind;

// When kind holds nothing, position and symbol are placeholders that the test does not compare.
struct ScanCase {
  std::u16string text;
  bool zeroPrefix;
  std::optional<Kind> kind;  // nothing: no operator
  std::int32_t position;
  char16_t symbol;
};

// Taking the rightmost operator makes equal operators group from the left: 2^3^2 is split at
// position 4 into 2^3 and 2. Operators inside parentheses are passed over, and so is a "*" behind
// a parenthesis that is never closed.
TEST(ScanForOperatorTest, FindsTheRightmostOperatorOfTheLoosestLevel) {
  const ScanCase cases[] = {
      {u"1+2*3", false, Kind::Binary, 2, u'+'},
      {u"1-2-3", false, Kind::Binary, 4, u'-'},
      {u"8/2*4", false, Kind::Binary, 4, u'*'},
      {u"2^3^2", false, Kind::Binary, 4, u'^'},
      {u"(1+2)*3", false, Kind::Binary, 6, u'*'},
      {u"-5", false, Kind::UnaryMinus, 1, u'-'},
      {u"+5", false, Kind::UnaryPlus, 1, u'+'},
      {u"-5", true, Kind::Binary, 2, u'-'},  // 0-5
      {u"+5", true, Kind::Binary, 2, u'+'},  // 0+5
      {u"1e+5", false, std::nullopt, 0, 0},
      {u"e+5", true, std::nullopt, 0, 0},  // 0e+5: the "+" follows an "e"
      // Only a lower-case "e" marks an exponent: the text form's "E+" is split.
      {u"1E+5", false, Kind::Binary, 3, u'+'},
      {u"&h1E+2", false, Kind::Binary, 5, u'+'},
      {u"1E+5-&hE", false, Kind::Binary, 5, u'-'},
      {u"(&hff)e+1", false, std::nullopt, 0, 0},
      {u"&h1e+1*2", false, Kind::Binary, 7, u'*'},
      {u"2*-3", false, Kind::Binary, 3, u'-'},
      {u"(1*2", false, std::nullopt, 0, 0},
      {u"1*2)", false, std::nullopt, 0, 0},
      {u"((2))", false, std::nullopt, 0, 0},
      {u"", false, std::nullopt, 0, 0},
  };
  for (const ScanCase& c : cases) {
    const std::u16string source = c.text;
    // With the leading "0", the text -5 is read as 0-5: the minus moves from position 1 to 2 and
    // turns from a sign into a binary operator.
    const TextSlice slice{0, 0, static_cast<std::uint32_t>(source.size()), c.zeroPrefix};
    const std::optional<OperatorMatch> match = ScanForOperator(SliceView(source, slice));
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    ASSERT_EQ(match.has_value(), c.kind.has_value());
    if (!match) continue;
    EXPECT_EQ(match->kind, *c.kind);
    EXPECT_EQ(match->position, c.position);
    EXPECT_EQ(match->symbol, c.symbol);
  }
}

// The answer of a search, or the error it raised.
struct Answer {
  std::optional<OperatorMatch> match;
  std::optional<ErrorNumber> error;
};

// Turns a RuntimeError into a value, so that two searches can be compared even when both fail.
// Other exceptions pass through.
template <typename Search>
Answer Ask(Search&& search) {
  try {
    return Answer{search(), std::nullopt};
  } catch (const RuntimeError& e) {
    return Answer{std::nullopt, e.Number()};
  }
}

void ExpectSameAnswers(const std::u16string& source, const OperatorIndex& index,
                       const TextSlice& slice) {
  const Answer scanned = Ask([&] { return ScanForOperator(SliceView(source, slice)); });
  const Answer indexed = Ask([&] { return index.Find(slice); });
  ASSERT_EQ(scanned.error, indexed.error);
  ASSERT_EQ(scanned.match.has_value(), indexed.match.has_value());
  // Both searches found nothing, or both raised the same error; there is no match to compare.
  if (!scanned.match) return;
  EXPECT_EQ(scanned.match->kind, indexed.match->kind);
  EXPECT_EQ(scanned.match->position, indexed.match->position);
  EXPECT_EQ(scanned.match->symbol, indexed.match->symbol);
}

void ExpectSameAnswersOnEverySlice(const std::u16string& source) {
  SCOPED_TRACE(std::string(source.begin(), source.end()));
  const OperatorIndex index(source);
  // Offset and size run up to the end of the text, so empty slices are asked for too. A text of 40
  // characters has 861 slices, each tried twice, which is why the random texts stay that short.
  for (std::uint32_t offset = 0; offset <= source.size(); ++offset) {
    for (std::uint32_t size = 0; offset + size <= source.size(); ++size) {
      for (bool zeroPrefix : {false, true}) {
        ExpectSameAnswers(source, index, TextSlice{0, offset, size, zeroPrefix});
      }
    }
  }
}

// The index must give the scans' answer for every slice, with and without the leading "0".
// Only a lower-case "e" makes the "+" after it an exponent's sign; "E" and the letters of radix
// literals, as the evaluator's rewritten texts hold them, must be passed over alike.
TEST(OperatorIndexTest, AgreesWithTheScansOnEverySlice) {
  std::mt19937 generator(4242);
  // The first alphabet repeats its parentheses, so that nested and unbalanced groups turn up
  // often.
  for (const std::u16string alphabet : {u"1e+-*/%^()((()))", u"1eE&h09f+-*/%^()"}) {
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 300; ++round) {
      std::u16string source;
      const std::size_t length = 1 + round % 40;
      for (std::size_t i = 0; i < length; ++i)
        source += alphabet[pick(generator)];
      ExpectSameAnswersOnEverySlice(source);
    }
  }
  for (const std::u16string source :
       {u"&h1E+2", u"1E+5-&hE", u"(&hff)e+1", u"1e+5-1E+5", u"&h1e+1*2", u"2^1E+15+e+1",
        u"(1e+2)E+3", u"&o7e+(1)", u"+e+1", u"-E+1", u"e++1", u"1E++-2"}) {
    ExpectSameAnswersOnEverySlice(source);
  }
}

// The counter is carried from one scan to the next, so an overflow may come late: 11,000 open
// parentheses make 22,000 after two scans and pass 32,767 in a third.
TEST(OperatorIndexTest, AgreesWhereTheCarriedCounterOverflows) {
  const std::u16string texts[] = {
      std::u16string(1, u'1').append(32766, u')'),
      std::u16string(20000, u'(') + u"1*2" + std::u16string(100, u')'),
      std::u16string(12000, u')') + u"2^3" + std::u16string(12000, u')'),
      std::u16string(11000, u'(') + u"2^3",
  };
  for (const std::u16string& text : texts) {
    const OperatorIndex index(text);
    // Just the whole text is compared; trying every slice of texts this long would take far too
    // many searches.
    ExpectSameAnswers(text, index, TextSlice{0, 0, static_cast<std::uint32_t>(text.size()), false});
  }
}

}  // namespace
}  // namespace kalvoro
