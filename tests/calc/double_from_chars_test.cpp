/*
 * Checks two text-to-double parsers, DoubleFromCharsPortable and DoubleFromChars, against exact
 * bit patterns and, where KALVORO_HAVE_STD_DOUBLE_FROM_CHARS is set, holds std::from_chars to the
 * same expectations. A test pairs a text with the Outcome it should give; ExpectAllParse then runs
 * Parse on that text once per parser and compares. Fixed tables cover grammar, range limits and
 * ties, while seeded random loops sample the whole range of doubles, with boundary texts computed
 * in exact integer arithmetic by ExactDecimal. The last test takes its expected result from
 * std::from_chars itself, so it exists only under that macro.
 */
#include "calc/double_from_chars.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kalvoro {
namespace {

// What every parse starts from; an error must leave it there.
constexpr double kUntouched = 12345.0;
// Invalid and OutOfRange expect these bits after an error; the assertion below forces them to
// change together with kUntouched.
constexpr std::uint64_t kUntouchedBits = 0x40c81c8000000000;
static_assert(std::bit_cast<std::uint64_t>(kUntouched) == kUntouchedBits);

constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;
// Adding one to this pattern gives infinity, so the halfway test leaves this value out of its
// round-up cases.
constexpr std::uint64_t kLargestFiniteBits = 0x7fefffffffffffff;

// Holds the bits rather than the double, so that -0 differs from 0 and a NaN can equal itself. The
// end is an offset because each Parse call has its own buffer, and pointers from two calls could
// not be compared.
struct Outcome {
  std::uint64_t bits = 0;
  std::ptrdiff_t end = 0;
  std::errc error{};
  bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails. Bits are printed in
// hex to match the constants here, and the stream goes back to decimal for the offset.
void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "bits " << std::hex << outcome.bits << std::dec << ", end " << outcome.end << ", errc "
       << static_cast<int>(outcome.error);
}

using Parser = std::from_chars_result (*)(const char*, const char*, double&);

Outcome Parse(Parser parser, std::string_view text) {
  // A copy of its own with nothing after it, so that the sanitizers catch a read past the end.
  const auto copy = std::make_unique<char[]>(text.size());
  std::copy(text.begin(), text.end(), copy.get());
  double value = kUntouched;
  const std::from_chars_result result = parser(copy.get(), copy.get() + text.size(), value);
  // The pointer has to become an offset here, since the copy it points into is freed on return.
  return {std::bit_cast<std::uint64_t>(value), result.ptr - copy.get(), result.ec};
}

// A value-initialized errc is zero, which is how from_chars reports success.
Outcome Parsed(std::uint64_t bits, std::size_t end) {
  return {bits, static_cast<std::ptrdiff_t>(end), std::errc()};
}

#if KALVORO_HAVE_STD_DOUBLE_FROM_CHARS
// std::from_chars is overloaded and takes a fourth, defaulted format parameter, so it does not
// convert to Parser by itself. This wrapper leaves the format at its default, general.
std::from_chars_result StandardFromChars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}
#endif

struct NamedParser {
  const char* name;
  Parser parse;
};

// Where the library has from_chars for double, every expectation is checked against it too, so
// that the table and the sweeps are known to ask for exactly what it does.
std::vector<NamedParser> ParsersUnderTest() {
  std::vector<NamedParser> parsers = {{"DoubleFromCharsPortable", DoubleFromCharsPortable},
                                      {"DoubleFromChars", DoubleFromChars}};
#if KALVORO_HAVE_STD_DOUBLE_FROM_CHARS
  parsers.push_back({"std::from_chars", StandardFromChars});
#endif
  return parsers;
}

void ExpectAllParse(std::string_view text, const Outcome& expected) {
  // Built on the first call and kept, because the random loops call this function tens of
  // thousands of times.
  static const std::vector<NamedParser> parsers = ParsersUnderTest();
  constexpr std::size_t kShown = 80;  // some inputs have thousands of digits
  const std::string shown(text.substr(0, kShown));
  for (const NamedParser& parser : parsers) {
    // EXPECT rather than ASSERT lets the remaining parsers run after a mismatch, so the output
    // shows whether one parser is wrong or the expectation is.
    EXPECT_EQ(Parse(parser.parse, text), expected)
        << parser.name << " on \"" << shown << (text.size() > kShown ? "...\"" : "\"");
  }
}

// mantissa × 2^exponent written out exactly, as whole digits with a decimal exponent after them:
// the inputs that sit on a rounding boundary or next to it.
std::string ExactDecimal(std::uint64_t mantissa, int exponent) {
  // Each limb holds nine decimal digits, least significant limb first, so limbs can be turned into
  // text one at a time without a big division.
  constexpr std::uint64_t kBase = 1000000000;
  // Three limbs hold 27 digits, enough for any 64-bit mantissa; the upper ones may be zero and are
  // dropped before writing.
  std::vector<std::uint64_t> limbs = {mantissa % kBase, mantissa / kBase % kBase,
                                      mantissa / kBase / kBase};
  const auto multiply = [&limbs](std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs) {
      // The largest factor passed is 5^13 = 1220703125 and a limb is below 10^9, so the product
      // plus carry stays near 1.22 × 10^18 and fits in 64 bits. Larger steps in the loops below
      // would have to keep within that bound.
      const std::uint64_t product = limb * factor + carry;
      limb = product % kBase;
      carry = product / kBase;
    }
    // The last carry can exceed kBase when the factor is 5^13, so it may need two new limbs rather
    // than one.
    for (; carry != 0; carry /= kBase)
      limbs.push_back(carry % kBase);
  };
  // m × 2^-n is m × 5^n × 10^-n.
  for (int left = exponent; left > 0; left -= 29)
    multiply(std::uint64_t{1} << std::min(left, 29));
  // Takes up to 13 powers of five at a time: an exponent of -1075 gives 82 rounds of 5^13 and one
  // of 5^9. For mantissa 1 and exponent -3 the single round multiplies by 125, and the suffix
  // added later makes it 125e-3.
  for (int left = -exponent; left > 0; left -= 13) {
    std::uint64_t power = 1;
    for (int i = 0; i < std::min(left, 13); ++i)
      power *= 5;
    multiply(power);
  }
  // The top limb is written without padding, so it must not be a spare zero. One limb is kept in
  // any case, which makes a zero mantissa come out as 0.
  while (limbs.size() > 1 && limbs.back() == 0)
    limbs.pop_back();
  std::string text = std::to_string(limbs.back());
  for (auto limb = limbs.rbegin() + 1; limb != limbs.rend(); ++limb) {
    // to_string drops leading zeros, which matter in every limb but the top one: 42 has to be
    // written as 000000042.
    const std::string part = std::to_string(*limb);
    text += std::string(9 - part.size(), '0') + part;
  }
  if (exponent < 0) text.append("e").append(std::to_string(exponent));
  return text;
}

// The boundary tests rely on ExactDecimal, so it is checked on its own against known products. The
// 6 counts the characters of e-1075.
TEST(DoubleFromCharsTest, ExactDecimalWritesTheWholeExpansion) {
  EXPECT_EQ(ExactDecimal(3, 4), "48");
  EXPECT_EQ(ExactDecimal(1, -3), "125e-3");
  EXPECT_EQ(ExactDecimal(5, 64), "92233720368547758080");
  EXPECT_EQ(ExactDecimal(1, -1075).size(), 752 + 6);  // 5^1075 has 752 digits
}

struct Case {
  std::string text;
  Outcome expected;
};

// When nothing matches, the returned pointer stays at the start, hence the offset 0.
Case Invalid(std::string text) {
  return {std::move(text), {kUntouchedBits, 0, std::errc::invalid_argument}};
}

// An out-of-range number is still matched in full: the end moves past it although no value is
// stored.
Case OutOfRange(std::string text) {
  // Read before the return, because a braced list is evaluated left to right and the text would
  // already be moved from. Whole does the same.
  const std::size_t end = text.size();
  return {std::move(text),
          {kUntouchedBits, static_cast<std::ptrdiff_t>(end), std::errc::result_out_of_range}};
}

Case Whole(std::string text, std::uint64_t bits) {
  const std::size_t end = text.size();
  return {std::move(text), Parsed(bits, end)};
}

// The end counts the matched characters, and what follows them is left unread without being an
// error.
Case Prefix(std::string text, std::size_t end, std::uint64_t bits) {
  return {std::move(text), Parsed(bits, end)};
}

// Adding 1 to such a pattern gives the next double up, so kOne + 1 in the tables below means 1 +
// 2^-52.
constexpr std::uint64_t kOne = 0x3ff0000000000000;
constexpr std::uint64_t kInfinity = 0x7ff0000000000000;
// A quiet NaN with no payload. The texts with characters in parentheses expect these same bits, so
// that sequence is consumed but does not affect the value.
constexpr std::uint64_t kNan = 0x7ff8000000000000;

TEST(DoubleFromCharsTest, GrammarSignsAndWhatEndsTheMatch) {
  // An exponent counts only if it has a digit: 1e+ ends after the 1, while 1e+5x ends after the 5.
  // Hex is not recognised, so 0x1p3 is a zero followed by unread text, and -0x1 gives negative
  // zero with end 2.
  const Case cases[] = {
      Invalid(""),
      Invalid("-"),
      Invalid("."),
      Invalid("-."),
      Invalid(".e5"),
      Invalid("+1"),
      Invalid("--1"),
      Invalid("-+1"),
      Invalid(" 1"),
      Invalid("\t1"),
      Invalid("e5"),
      Invalid("x1"),
      Prefix("1 ", 1, kOne),
      Whole("-0", kSignBit),
      Whole("0", 0),
      Whole("-0.000e-5", kSignBit),
      Whole("1.", kOne),
      Whole(".5", 0x3fe0000000000000),
      Whole("-.5e1", 0xc014000000000000),
      Whole("1.e5", 0x40f86a0000000000),
      Whole("00012.50", 0x4029000000000000),
      Whole("1E5", 0x40f86a0000000000),
      Whole("1e+5", 0x40f86a0000000000),
      Whole("25e-1", 0x4004000000000000),
      Prefix("1e", 1, kOne),
      Prefix("1e+", 1, kOne),
      Prefix("1e-", 1, kOne),
      Prefix("1E-x", 1, kOne),
      Prefix("1e+5x", 4, 0x40f86a0000000000),
      Prefix("1e5.5", 3, 0x40f86a0000000000),
      Prefix("1.5.5", 3, 0x3ff8000000000000),
      Prefix("1,5", 1, kOne),
      Prefix("0x1p3", 1, 0),
      Prefix("0X10", 1, 0),
      Prefix("-0x1", 2, kSignBit),
      Prefix("12abc", 2, 0x4028000000000000),
  };
  for (const Case& c : cases)
    ExpectAllParse(c.text, c.expected);
}

TEST(DoubleFromCharsTest, InfinityAndNan) {
  // The longest valid form wins, with a fallback to the shorter one: infinit matches just inf, and
  // an unclosed or ill-formed parenthesis after nan leaves the end at 3.
  const Case cases[] = {
      Whole("inf", kInfinity),
      Whole("-Inf", kSignBit | kInfinity),
      Whole("INFINITY", kInfinity),
      Whole("iNfInItY", kInfinity),
      Prefix("infinit", 3, kInfinity),
      Prefix("infinityx", 8, kInfinity),
      Prefix("infx", 3, kInfinity),
      Whole("nan", kNan),
      Whole("NaN", kNan),
      Whole("-nan", kSignBit | kNan),
      Whole("nan()", kNan),
      Whole("nan(abc_1)", kNan),
      Whole("-NAN(0x7ff)", kSignBit | kNan),
      Prefix("nan(", 3, kNan),
      Prefix("nan(abc", 3, kNan),
      Prefix("nan(a-b)", 3, kNan),
      Prefix("nan)", 3, kNan),
      Invalid("in"),
      Invalid("-in"),
      Invalid("na"),
      Invalid("+inf"),
      Invalid("+nan"),
      Invalid(" inf"),
      Invalid("ifn"),
  };
  for (const Case& c : cases)
    ExpectAllParse(c.text, c.expected);
}

TEST(DoubleFromCharsTest, OverflowAndUnderflowAreOutOfRangeAfterTheMatch) {
  // 2^-1075 is half of the smallest subnormal, 2^-1074. The tie goes to zero, which is reported as
  // out of range, whereas 3 × 2^-1076 is three quarters of it and rounds up to bits 1.
  const std::string halfSmallest = ExactDecimal(1, -1075);
  // The largest double is M × 2^971 with M = 2^53 - 1. In quarters of its last place, 4M + 1 =
  // 2^55 - 3 rounds back down to it and 4M + 3 = 2^55 - 1 rounds up out of range. The subnormal
  // limit is tested likewise with 2^52 - 1 in place of M.
  const Case cases[] = {
      Whole("1.7976931348623157e308", kLargestFiniteBits),
      Whole("-1.7976931348623157e308", kSignBit | kLargestFiniteBits),
      Whole("1.7976931348623158e308", kLargestFiniteBits),
      OutOfRange("1.7976931348623159e308"),
      OutOfRange("-1.7976931348623159e308"),
      // Halfway from the largest double to 2^1024 rounds to even, which is past it.
      OutOfRange(ExactDecimal((std::uint64_t{1} << 54) - 1, 970)),
      Whole(ExactDecimal((std::uint64_t{1} << 55) - 3, 969), kLargestFiniteBits),
      OutOfRange(ExactDecimal((std::uint64_t{1} << 55) - 1, 969)),
      OutOfRange("1e309"),
      OutOfRange("-1e309"),
      OutOfRange("1e400"),
      OutOfRange("1e99999999999999999999"),
      OutOfRange(std::string(900, '9')),
      {"1e309x", {kUntouchedBits, 5, std::errc::result_out_of_range}},
      // The smallest subnormal, and around half of it, which ties to even: to zero.
      Whole("4.9406564584124654e-324", 1),
      Whole("5e-324", 1),
      Whole("-5e-324", kSignBit | 1),
      Whole("2.4703282292062328e-324", 1),
      OutOfRange("2.4703282292062327e-324"),
      OutOfRange(halfSmallest),
      Whole(ExactDecimal(3, -1076), 1),
      OutOfRange(ExactDecimal(1, -1076)),
      OutOfRange("1e-400"),
      OutOfRange("-1e-400"),
      OutOfRange("1e-99999999999999999999"),
      {"1e-400e", {kUntouchedBits, 6, std::errc::result_out_of_range}},
      // Zero is zero, however large its exponent.
      Whole("0e999999999999999999999", 0),
      Whole("-0.0e-999999999999999999999", kSignBit),
      // Subnormals, and the step up to the normal range.
      Whole("1e-310", 0x000012688b70e62b),
      Whole("2.2250738585072009e-308", 0x000fffffffffffff),
      Whole("2.2250738585072014e-308", 0x0010000000000000),
      Whole(ExactDecimal((std::uint64_t{1} << 53) - 1, -1075), 0x0010000000000000),
      Whole(ExactDecimal((std::uint64_t{1} << 54) - 3, -1076), 0x000fffffffffffff),
  };
  for (const Case& c : cases)
    ExpectAllParse(c.text, c.expected);
}

TEST(DoubleFromCharsTest, HalfwayCasesRoundToEven) {
  const std::string halfUlpAboveOne = "1.00000000000000011102230246251565404236316680908203125";
  const std::string halfSmallest = ExactDecimal(1, -1075);
  // 2^53 + 1 lies between 2^53 and 2^53 + 2 and goes down to the even pattern; 2^53 + 3 goes up
  // for the same reason. In the long halfSmallest cases, substr drops the exponent, and each
  // appended digit lowers the new one by one: 100 zeros and a 1 turn e-1075 into e-1176.
  const Case cases[] = {
      Whole(halfUlpAboveOne, kOne),
      Whole("1.00000000000000011102230246251565404236316680908203124", kOne),
      Whole("1.00000000000000011102230246251565404236316680908203126", kOne + 1),
      Whole(ExactDecimal((std::uint64_t{1} << 53) + 3, -53), kOne + 2),
      Whole("9007199254740993", 0x4340000000000000),
      Whole("9007199254740995", 0x4340000000000002),
      Whole("9007199254740993.000000000000000000001", 0x4340000000000001),
      // The longest halfway points have 768 significant digits: one, and a hair either side.
      Whole(ExactDecimal((std::uint64_t{1} << 54) - 1, -1075), 0x0020000000000000),
      Whole(ExactDecimal((std::uint64_t{1} << 55) - 1, -1076), 0x0020000000000000),
      Whole(ExactDecimal((std::uint64_t{1} << 55) - 3, -1076), 0x001fffffffffffff),
      // The digits past the first 800 still decide a tie.
      Whole(halfUlpAboveOne + std::string(800, '0'), kOne),
      Whole(halfUlpAboveOne + std::string(800, '0') + "1", kOne + 1),
      Whole(halfUlpAboveOne + std::string(5000, '0') + "1e0", kOne + 1),
      Whole(halfSmallest.substr(0, 752) + std::string(100, '0') + "1e-1176", 1),
      OutOfRange(halfSmallest.substr(0, 752) + std::string(100, '0') + "e-1175"),
      Whole(std::string("0.").append(900, '9'), kOne),
      Whole(std::string("1").append(900, '0').append("e-900"), kOne),
      Whole(std::string(1000, '0') + "1", kOne),
      Whole(std::string("0.").append(400, '0').append("1e401"), kOne),
  };
  for (const Case& c : cases)
    ExpectAllParse(c.text, c.expected);
}

// The three decimals next to each rounding boundary of random doubles across the whole range,
// subnormals included: exactly halfway (ties to even), and a hair below and above it.
TEST(DoubleFromCharsTest, RandomHalfwayPointsRoundToNearestEven) {
  // A fixed seed makes each run test the same values, so a failure can be repeated.
  std::mt19937_64 random(20270104);
  for (int i = 0; i < 1500; ++i) {
    const std::uint64_t bits = random() & ~kSignBit;
    // Zero and the largest finite double are skipped because a neighbouring result would be out of
    // range: a quarter of the smallest subnormal rounds to zero, and the step above the largest is
    // infinity.
    if (bits == 0 || bits >= kLargestFiniteBits) continue;
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const int field = static_cast<int>(bits >> 52);
    const std::uint64_t mantissa = field == 0 ? fraction : fraction | std::uint64_t{1} << 52;
    // The value is mantissa × 2^exponent with a whole mantissa, so the bias is 1023 + 52 = 1075.
    // Subnormals lack the implicit bit and share the exponent of field 1, which is -1074.
    const int exponent = field == 0 ? -1074 : field - 1075;
    const std::uint64_t sign = (random() & 1) != 0 ? kSignBit : 0;
    const std::string minus = sign != 0 ? "-" : "";
    // Neighbouring doubles have consecutive patterns, so an odd one has its even neighbour at bits
    // + 1. This also holds when the increment carries into the exponent field.
    const std::uint64_t even = (bits & 1) == 0 ? bits : bits + 1;
    // Halfway to the next double is mantissa + 1/2, doubled to stay whole while the exponent drops
    // by one. Below and above use quarters in the same way: 4 × mantissa + 1 and + 3, with the
    // exponent lowered by two.
    const std::string halfway = minus + ExactDecimal(2 * mantissa + 1, exponent - 1);
    ExpectAllParse(halfway, Parsed(sign | even, halfway.size()));
    const std::string below = minus + ExactDecimal(4 * mantissa + 1, exponent - 2);
    ExpectAllParse(below, Parsed(sign | bits, below.size()));
    const std::string above = minus + ExactDecimal(4 * mantissa + 3, exponent - 2);
    ExpectAllParse(above, Parsed(sign | (bits + 1), above.size()));
    if (HasFailure()) break;
  }
}

// Random doubles read back from their shortest form, from 17 digits (%.17g) and from their
// whole exact expansion.
TEST(DoubleFromCharsTest, RandomDoublesReadBackFromTheirText) {
  std::mt19937_64 random(4096);
  // Room for the longest output, the scientific form with 800 decimals, which takes about 810
  // characters with sign, point and exponent.
  std::vector<char> text(1200);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    const auto value = std::bit_cast<double>(bits);
    // A NaN's payload would not survive the trip through text. Infinities stay in, as they are
    // written as inf and read back.
    if (std::isnan(value)) continue;
    const auto check = [&](std::to_chars_result written) {
      // A failed ASSERT leaves only this lambda; the HasFailure check at the end of the round is
      // what stops the loop.
      ASSERT_EQ(written.ec, std::errc());
      const std::string_view writtenText(text.data(), written.ptr - text.data());
      ExpectAllParse(writtenText, Parsed(bits, writtenText.size()));
    };
    char* first = text.data();
    char* last = text.data() + text.size();
    check(std::to_chars(first, last, value));
    check(std::to_chars(first, last, value, std::chars_format::general, 17));
    // A double has at most 767 significant digits, so 800 decimals write it exactly. These texts
    // are long, so only one round in 20 uses them.
    if (i % 20 == 0) check(std::to_chars(first, last, value, std::chars_format::scientific, 800));
    if (HasFailure()) break;
  }
}

#if KALVORO_HAVE_STD_DOUBLE_FROM_CHARS
// Builds text shaped like a number, though both digit runs can be empty, so some results are
// invalid. Up to 24 digits on each side go beyond what a double can hold.
std::string RandomNumberText(std::mt19937_64& random) {
  const auto below = [&random](std::uint64_t bound) { return random() % bound; };
  std::string text;
  if (below(4) == 0) text += '-';
  for (std::uint64_t n = below(25); n > 0; --n)
    text += static_cast<char>('0' + below(10));
  if (below(2) == 0) text += '.';
  for (std::uint64_t n = below(25); n > 0; --n)
    text += static_cast<char>('0' + below(10));
  if (below(3) != 0) {
    text += below(2) == 0 ? 'e' : 'E';
    if (below(2) == 0) text += below(2) == 0 ? '+' : '-';
    // Half of the exponents are below 10 and the rest below 400, which mixes ordinary values with
    // overflow and underflow.
    text += std::to_string(below(below(2) == 0 ? 10 : 400));
  }
  return text;
}

// Strings of 0 to 13 characters that mostly break the grammar somewhere. The alphabet repeats 0 to
// 5 to make digits more frequent, and has the letters of inf, infinity and nan in both cases.
std::string RandomSoup(std::mt19937_64& random) {
  static constexpr std::string_view kAlphabet = "0123456789012345.eE+-infatyINFATY()_x ";
  std::string text;
  for (std::uint64_t n = random() % 14; n > 0; --n)
    text += kAlphabet[random() % kAlphabet.size()];
  return text;
}

TEST(DoubleFromCharsTest, RandomTextMatchesTheStandardLibrary) {
  std::mt19937_64 random(31337);
  for (int i = 0; i < 200000; ++i) {
    const std::string text = i % 2 == 0 ? RandomNumberText(random) : RandomSoup(random);
    const Outcome expected = Parse(StandardFromChars, text);
    // ASSERT ends the test at the first mismatch and prints the offending text, which is random
    // and could not be told from the outcome alone.
    ASSERT_EQ(Parse(DoubleFromCharsPortable, text), expected) << '"' << text << '"';
  }
}
#endif

}  // namespace
}  // namespace kalvoro
