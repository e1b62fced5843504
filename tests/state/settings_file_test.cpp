/*
 * Turns tables, window geometry and an output base into bytes and back through string streams,
 * then compares the result with expected text, so no disk file is touched. The bytes come from a
 * real save through Write, from hand-made text, or from a whole save damaged by WithLine, Utf16 or
 * random hits. Lines and Describe reduce bytes and values to plain strings for the comparisons.
 * The tests share one layout: four header lines, then a name line and a value line for each of 256
 * entries, so 4 + 2 * 256 = 516 lines, with entry i at indexes 4 + 2i and 5 + 2i.
 */
#include "state/settings_file.h"

#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calc/value_text.h"
#include "state/utf8.h"

namespace kalvoro {
namespace {

using Table = std::array<VarEntry, modState::kEntryCount>;

std::string Write(const WindowGeometry& geometry, Radix radix, const Table& table) {
  std::ostringstream out;
  WriteSettings(out, geometry, radix, table);
  return out.str();
}

StoredSettings Read(const std::string& bytes) {
  std::istringstream in(bytes);
  return ReadSettings(in);
}

// Splits only at CR LF, so a lone LF stays inside its line. Text after the last CR LF is not
// returned but fails the expectation below. That check is an EXPECT because GoogleTest's ASSERT
// macros return without a value and cannot be used in a function that returns one.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The condition sets end before the body uses it, and start then skips both bytes of the line
  // end. For "a\r\nb\r\n" end is 1 and then 4, start goes 0, 3, 6, and 6 equals the size, so
  // nothing is left over.
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "every line ends with CR LF";
  return lines;
}

// Joins kind and text so that one comparison catches a change in either: Integer 12 and Double 12
// show the same digits but give different strings. Null has its own branch and shows an empty text
// after the space. Each UTF-16 unit is narrowed to one char, so this suits values whose text is
// ASCII.
std::string Describe(const Value& v) {
  const std::u16string text = v.IsNull() ? u"" : ToText(v);
  return std::string(KindName(v.Kind())) + " " + std::string(text.begin(), text.end());
}

// Pins the exact bytes of a small table, so a change in the order of lines, in quoting or in
// number text shows here, even if reader and writer changed together and a round trip still
// passed.
TEST(SettingsFileTest, WritesTheFiveHundredSixteenLinesOfTheFormat) {
  Table table = modState::FirstRunTable();
  table[0].value = Value::Integer(42);
  table[2] = VarEntry{u"x", Value::Double(12.5)};
  const std::vector<std::string> lines =
      Lines(Write({2670, 2790, 1320, 2265}, Radix::Decimal, table));
  // An ASSERT, because the code below forms begin() + 12 and indexes in pairs; with a shorter
  // vector it would run past the end.
  ASSERT_EQ(lines.size(), 516u);
  // Twelve lines are the four header lines plus entries 0 to 3: ans, pi, x and the first free
  // entry, which is written as an empty quoted name and 0.
  const std::vector<std::string> head(lines.begin(), lines.begin() + 12);
  EXPECT_EQ(head,
            (std::vector<std::string>{"2670", "2790,1320", "2265", "\"d\"", "\"ans\"", "42",
                                      "\"pi\"", "3.141592654", "\"x\"", "12.5", "\"\"", "0"}));
  // From index 12 on, even indexes are names and odd ones values. The total of 516 is even, so i +
  // 1 stays in range.
  for (std::size_t i = 12; i < lines.size(); i += 2) {
    EXPECT_EQ(lines[i], "\"\"");
    EXPECT_EQ(lines[i + 1], "0");
  }
  // Only index 1 joins two numbers with a comma. This holds for this table because it has no text
  // value; a string with a comma would put one inside its quotes.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 1) {
      EXPECT_EQ(lines[i].find(','), std::string::npos) << i;
    }
  }
}

TEST(SettingsFileTest, RoundTripKeepsGeometryBaseNamesAndValues) {
  // One value with the exact line it is written as and what that line reads back as. The kind read
  // can differ from the kind written, since the line holds no type: Double 12 is written as 12 and
  // comes back as an Integer, and a Single or Currency comes back as a Double.
  struct Case {
    Value written;
    std::string line;
    VarKind readKind;
    std::u16string text;
  };
  // Whole numbers read back as the smallest of Integer, Long and Double that holds them.
  const Case cases[] = {
      {Value::Integer(-5), "-5", VarKind::Integer, u"-5"},
      {Value::Integer(32767), "32767", VarKind::Integer, u"32767"},
      {Value::Integer(-32768), "-32768", VarKind::Integer, u"-32768"},
      {Value::Long(32768), "32768", VarKind::Long, u"32768"},
      {Value::Long(-32769), "-32769", VarKind::Long, u"-32769"},
      {Value::Long(100000), "100000", VarKind::Long, u"100000"},
      {Value::Long(2147483647), "2147483647", VarKind::Long, u"2147483647"},
      {Value::Long(-2147483647 - 1), "-2147483648", VarKind::Long, u"-2147483648"},
      {Value::Double(2147483648.0), "2147483648", VarKind::Double, u"2147483648"},
      {Value::Double(-2147483649.0), "-2147483649", VarKind::Double, u"-2147483649"},
      {Value::Double(1.0 / 3), "0.333333333333333", VarKind::Double, u"0.333333333333333"},
      {Value::Double(-0.25), "-0.25", VarKind::Double, u"-0.25"},
      {Value::Double(1e15), "1E+15", VarKind::Double, u"1E+15"},
      {Value::Double(-1.5e-300), "-1.5E-300", VarKind::Double, u"-1.5E-300"},
      // The largest double's text rounds up beyond it.
      {Value::Double(std::numeric_limits<double>::max()), "1.79769313486232E+308", VarKind::Double,
       u"1.79769313486232E+308"},
      {Value::Double(-std::numeric_limits<double>::max()), "-1.79769313486232E+308",
       VarKind::Double, u"-1.79769313486232E+308"},
      {Value::Double(12), "12", VarKind::Integer, u"12"},
      {Value::Double(4294967296.0), "4294967296", VarKind::Double, u"4294967296"},
      {Value::Single(0.1f), "0.1", VarKind::Double, u"0.1"},
      {Value::FromCurrency(Currency{-9223372036854775807}), "-922337203685477.5807",
       VarKind::Double, u"-922337203685478"},
      {Value::FromCurrency(Currency{12345}), "1.2345", VarKind::Double, u"1.2345"},
      {Value::String(u"text, with comma"), "\"text, with comma\"", VarKind::String,
       u"text, with comma"},
      {Value::String(u""), "\"\"", VarKind::String, u""},
      {Value::Empty(), "", VarKind::Empty, u""},
      {Value::Boolean(true), "#TRUE#", VarKind::Boolean, u"True"},
      {Value::Boolean(false), "#FALSE#", VarKind::Boolean, u"False"},
      {Value::Null(), "#NULL#", VarKind::Null, u""},
  };
  Table table = modState::FirstRunTable();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The cases fill entries from 2 on, after ans and pi. The names run va, vb and so on; the 27th
    // case, at index 26, gets v{ because that character follows z, and it must survive the round
    // trip like the others.
    table[i + 2] =
        VarEntry{u"v" + std::u16string(1, static_cast<char16_t>(u'a' + i)), cases[i].written};
  }
  // Two of the geometry numbers lie outside 16 bits and one is negative, and the base is not the
  // decimal one the reader falls back to, so a header that was ignored cannot pass.
  const std::string bytes = Write({40000, 2790, -70000, 2265}, Radix::Hexadecimal, table);
  const std::vector<std::string> lines = Lines(bytes);
  ASSERT_EQ(lines.size(), 516u);
  const StoredSettings read = Read(bytes);
  EXPECT_EQ(read.geometry[0], 40000);  // beyond 16 bits is kept
  EXPECT_EQ(read.geometry[1], 2790);
  EXPECT_EQ(read.geometry[2], -70000);
  EXPECT_EQ(read.geometry[3], 2265);
  EXPECT_EQ(read.radixMode, Radix::Hexadecimal);
  EXPECT_EQ(read.varTable[0].name, u"ans");
  EXPECT_EQ(read.varTable[1].name, u"pi");
  EXPECT_EQ(Describe(read.varTable[1].value), "Double 3.141592654");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const VarEntry& entry = read.varTable[i + 2];
    // The value line of entry i + 2. For i = 0 this is 4 + 2 * 2 + 1 = 9, the tenth line of the
    // file.
    EXPECT_EQ(lines[4 + 2 * (i + 2) + 1], cases[i].line) << i;
    EXPECT_EQ(entry.name, table[i + 2].name);
    EXPECT_EQ(entry.value.Kind(), cases[i].readKind) << i;
    // Null is compared as an empty text, as in Describe. The kind check above is what tells it
    // from an Empty value or an empty string.
    EXPECT_EQ(entry.value.IsNull() ? u"" : ToText(entry.value), cases[i].text) << i;
  }
}

// A process locale with "," as its decimal point changes nothing in the file.
TEST(SettingsFileTest, TheLocaleDoesNotReachTheFile) {
  // Replaces the standard number punctuation. A stream that used it would write 1234.5 as 1.234,5
  // and 12000 as 12.000, so both the value and the width below would show a leak.
  struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  Table table = modState::FirstRunTable();
  table[2] = VarEntry{u"x", Value::Double(1234.5)};
  const std::string plain = Write({12000, 2790, 1320, 2265}, Radix::Decimal, table);
  // The locale takes ownership of the new facet and deletes it with its last copy, so there is no
  // delete here. New streams take the global locale when they are constructed, which is why the
  // second Write and the Read must come after this line.
  const std::locale previous = std::locale::global(std::locale(std::locale(), new CommaDecimal));
  const std::string localized = Write({12000, 2790, 1320, 2265}, Radix::Decimal, table);
  const StoredSettings read = Read(plain);
  // Restored before the expectations, so that neither failure messages nor later tests in the same
  // process run with the comma locale.
  std::locale::global(previous);
  EXPECT_EQ(localized, plain);
  EXPECT_EQ(ToText(read.varTable[2].value), u"1234.5");
  EXPECT_EQ(read.geometry[0], 12000);
}

struct MalformedCase {
  const char* what;
  std::string bytes;
  std::array<std::optional<int>, 4> geometry;
  Radix radixMode;
  std::u16string ansName;
  std::string ansValue;
  std::u16string thirdName;
  std::string thirdValue;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// MalformedCase. It keeps test output to the short label instead of the contents of the case.
void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << c.what;
}

class MalformedFiles : public ::testing::TestWithParam<MalformedCase> {};

// What can be read is taken; the rest keeps a first run's settings.
TEST_P(MalformedFiles, GiveWhatCouldBeReadAndDefaultsForTheRest) {
  const MalformedCase& c = GetParam();
  const StoredSettings read = Read(c.bytes);
  EXPECT_EQ(read.geometry, c.geometry);
  EXPECT_EQ(read.radixMode, c.radixMode);
  EXPECT_EQ(read.varTable[0].name, c.ansName);
  EXPECT_EQ(Describe(read.varTable[0].value), c.ansValue);
  EXPECT_EQ(read.varTable[2].name, c.thirdName);
  EXPECT_EQ(Describe(read.varTable[2].value), c.thirdValue);
  // Holds for each case, including those whose bytes end before pi's lines or hold no readable
  // name there.
  EXPECT_EQ(read.varTable[1].name, u"pi");
}

constexpr char kJunkBytes[] = "\x00\xff\xfe\x01\r\x80\x81\n\x1b[2J,,,\"";
// The first byte is zero, so the length has to be passed; built from the pointer alone, the string
// would be empty. The - 1 drops the terminator that the compiler adds to the literal.
const std::string kJunk(kJunkBytes, sizeof kJunkBytes - 1);

// Each case becomes a test of its own. The line limit is 1 << 20 = 1048576 bytes: (1 << 20) - 1
// zeros and a 7 make exactly that and read as 7, while one more zero leaves ans at 0. A line that
// is too long still counts as one line, so the lines after it keep their places: the 8 MiB line
// stands where ans's name belongs, and the 9 after it is still ans's value. A name whose value
// line is missing is kept with Integer 0.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, MalformedFiles,
    ::testing::Values(
        MalformedCase{"empty", "", {}, Radix::Decimal, u"ans", "Integer 0", u"", "Integer 0"},
        MalformedCase{"geometry only",
                      "100\r\n200,300\r\n400\r\n",
                      {100, 200, 300, 400},
                      Radix::Decimal,
                      u"ans",
                      "Integer 0",
                      u"",
                      "Integer 0"},
        MalformedCase{"LF line ends and a short table",
                      "100\n200,300\n400\n\"o\"\n\"ans\"\n7\n\"pi\"\n3\n\"x\"\n",
                      {100, 200, 300, 400},
                      Radix::Octal,
                      u"ans",
                      "Integer 7",
                      u"x",
                      "Integer 0"},
        MalformedCase{"geometry that is no number",
                      "wide\r\n2790\r\n\"x\"\r\n\"b\"\r\n",
                      {std::nullopt, 2790, std::nullopt, std::nullopt},
                      Radix::Binary,
                      u"ans",
                      "Integer 0",
                      u"",
                      "Integer 0"},
        MalformedCase{
            "an unreadable value",
            "1\r\n2,3\r\n4\r\n\"d\"\r\n\"ans\"\r\nforty\r\n\"pi\"\r\n3\r\n\"y\"\r\n1e5x\r\n",
            {1, 2, 3, 4},
            Radix::Decimal,
            u"ans",
            "Integer 0",
            u"y",
            "Integer 0"},
        MalformedCase{"unquoted names and spaces before fields",
                      "  1\r\n 2 , 3\r\n4\r\n d\r\n  ans  \r\n  5\r\npi\r\n3\r\nz\r\n\"q\"\r\n",
                      {1, 2, 3, 4},
                      Radix::Decimal,
                      u"ans",
                      "Integer 5",
                      u"z",
                      "String q"},
        // A name line with a control character frees its entry, but entry 0 stays ans's.
        MalformedCase{"binary junk",
                      kJunk + kJunk,
                      {},
                      Radix::Decimal,
                      u"ans",
                      "Integer 0",
                      u"",
                      "Integer 0"},
        MalformedCase{"an output base that is none of the four",
                      "1\r\n2,3\r\n4\r\n\"x\"\r\n",
                      {1, 2, 3, 4},
                      Radix::Decimal,
                      u"ans",
                      "Integer 0",
                      u"",
                      "Integer 0"},
        MalformedCase{"a line far too long",
                      "1\r\n2,3\r\n4\r\n\"h\"\r\n" + std::string(8 << 20, '7') + "\r\n9\r\n",
                      {1, 2, 3, 4},
                      Radix::Hexadecimal,
                      u"ans",
                      "Integer 9",
                      u"",
                      "Integer 0"},
        // The limit counts the line's bytes without its end.
        MalformedCase{"a line of exactly the limit",
                      "1\r\n2,3\r\n4\r\n\"h\"\r\n\"ans\"\r\n" + std::string((1 << 20) - 1, '0') +
                          "7\r\n\"pi\"\r\n3\r\n\"w\"\r\n",
                      {1, 2, 3, 4},
                      Radix::Hexadecimal,
                      u"ans",
                      "Integer 7",
                      u"w",
                      "Integer 0"},
        MalformedCase{"a line one byte over the limit",
                      "1\r\n2,3\r\n4\r\n\"h\"\r\n\"ans\"\r\n" + std::string(1 << 20, '0') +
                          "7\r\n\"pi\"\r\n3\r\n\"w\"\r\n",
                      {1, 2, 3, 4},
                      Radix::Hexadecimal,
                      u"ans",
                      "Integer 0",
                      u"w",
                      "Integer 0"},
        MalformedCase{"a blank name line",
                      "1\r\n2,3\r\n4\r\n\"d\"\r\n\r\n5\r\n\"pi\"\r\n3\r\n\r\n6\r\n",
                      {1, 2, 3, 4},
                      Radix::Decimal,
                      u"ans",
                      "Integer 5",
                      u"",
                      "Integer 6"},
        // Geometry that is not whole rounds half away from zero.
        MalformedCase{"geometry with halves",
                      "2.5\r\n-2.5,0.5\r\n1.5\r\n",
                      {3, -3, 1, 2},
                      Radix::Decimal,
                      u"ans",
                      "Integer 0",
                      u"",
                      "Integer 0"},
        MalformedCase{"geometry with other fractions and forms",
                      "-0.5\r\n1e3,2.4999\r\n+7.75\r\n",
                      {-1, 1000, 2, 8},
                      Radix::Decimal,
                      u"ans",
                      "Integer 0",
                      u"",
                      "Integer 0"},
        // Geometry is an int: the largest one is read, one more is no geometry.
        MalformedCase{"geometry at the edges of an int",
                      "2147483647\r\n2147483648,-2147483647\r\n-2147483649\r\n",
                      {2147483647, std::nullopt, -2147483647, std::nullopt},
                      Radix::Decimal,
                      u"ans",
                      "Integer 0",
                      u"",
                      "Integer 0"},
        // A byte-order mark before the first line is no part of it.
        MalformedCase{"a byte-order mark",
                      "\xEF\xBB\xBF"
                      "2670\r\n2790,1320\r\n2265\r\n\"h\"\r\n",
                      {2670, 2790, 1320, 2265},
                      Radix::Hexadecimal,
                      u"ans",
                      "Integer 0",
                      u"",
                      "Integer 0"},
        // Only at the start of the file: further on it is part of its line.
        MalformedCase{"a byte-order mark on a later line",
                      "1\r\n2,3\r\n4\r\n\xEF\xBB\xBF\"h\"\r\n\"ans\"\r\n5\r\n",
                      {1, 2, 3, 4},
                      Radix::Decimal,
                      u"ans",
                      "Integer 5",
                      u"",
                      "Integer 0"},
        MalformedCase{"an unclosed quote",
                      "1\r\n2,3\r\n4\r\n\"d\r\n\"ans\r\n6\r\n",
                      {1, 2, 3, 4},
                      Radix::Decimal,
                      u"ans",
                      "Integer 6",
                      u"",
                      "Integer 0"}));

// A name that no save could write back as it reads frees its entry: the next load would give
// another name, or none. Its value line goes with it.
TEST(SettingsFileTest, ANameWithAQuoteOrAControlCharacterFreesItsEntry) {
  // Written below without quotes around them. The last name is a single zero character, built by
  // count because a literal would end before it.
  const std::u16string names[] = {u"x\"y",  u"ab\"", u"tab\there",
                                  u"a\x01", u"\x7f", std::u16string(1, u'\0')};
  for (const std::u16string& name : names) {
    const std::string nameLine = EncodeUtf8(name);
    // The name line travels as a std::string with its length, so the zero byte survives the
    // concatenation. Its value line is valid text on purpose: if only the name were dropped, entry
    // 2 would hold that text, and if the value line were not consumed, w would no longer land in
    // entry 3.
    const StoredSettings read = Read("1\r\n2,3\r\n4\r\n\"d\"\r\n\"ans\"\r\n5\r\n\"pi\"\r\n3\r\n" +
                                     nameLine + "\r\n\"text\"\r\n\"w\"\r\n8\r\n");
    const std::string what = "name line " + nameLine;
    EXPECT_EQ(read.varTable[2].name, u"") << what;
    EXPECT_EQ(Describe(read.varTable[2].value), "Integer 0") << what;
    EXPECT_EQ(read.varTable[3].name, u"w") << what;
    EXPECT_EQ(Describe(read.varTable[3].value), "Integer 8") << what;
    EXPECT_EQ(Describe(read.varTable[1].value), "Integer 3") << what;
    // Saved and read again, the table is the one that was read.
    const StoredSettings again = Read(Write({1, 2, 3, 4}, read.radixMode, read.varTable));
    // Four entries cover everything the text above fills: ans, pi, the freed entry and w. The
    // freed one must read back as free, not vanish and pull w forward.
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(again.varTable[i].name, read.varTable[i].name) << what << " entry " << i;
      EXPECT_EQ(Describe(again.varTable[i].value), Describe(read.varTable[i].value)) << what;
    }
  }
  // In quotes a control character is just as damaged, but entries 0 and 1 are ans and pi
  // whatever their name lines hold, with the values the file gives them.
  const StoredSettings quoted =
      Read("1\r\n2,3\r\n4\r\n\"d\"\r\n\"a\x1b\"\r\n5\r\n\"p\ti\"\r\n3\r\n");
  EXPECT_EQ(quoted.varTable[0].name, u"ans");
  EXPECT_EQ(Describe(quoted.varTable[0].value), "Integer 5");
  EXPECT_EQ(quoted.varTable[1].name, u"pi");
  EXPECT_EQ(Describe(quoted.varTable[1].value), "Integer 3");
  // What a name may hold otherwise, spaces, commas and other scripts included, is kept.
  const StoredSettings kept = Read(
      "1\r\n2,3\r\n4\r\n\"d\"\r\n\"ans\"\r\n5\r\n\"pi\"\r\n3\r\n\" a, b\"\r\n5\r\n"
      "\"\xE5\x80\xA4~\"\r\n3\r\n");
  // A space inside the quotes belongs to the name, and the comma does not end it. The three bytes
  // before the tilde are the UTF-8 form of U+5024.
  EXPECT_EQ(kept.varTable[2].name, u" a, b");
  EXPECT_EQ(kept.varTable[3].name, u"\u5024~");
}

// The second number is one step in the last digit above 1.79769313486232E+308, the text of the
// largest double, which the round trip test expects to be read. So the reader has to accept that
// text although it lies slightly beyond the range, and refuse the next one. Both entries then keep
// their first-run values.
TEST(SettingsFileTest, ANumberBeyondTheDoubleRangeIsUnreadable) {
  const StoredSettings read =
      Read("1\r\n2,3\r\n4\r\n\"d\"\r\n\"ans\"\r\n1e999\r\n\"pi\"\r\n1.79769313486233E+308\r\n");
  EXPECT_EQ(Describe(read.varTable[0].value), "Integer 0");
  EXPECT_EQ(Describe(read.varTable[1].value), "Double 3.141592654");
}

// A file as a save writes it, with a value of each kind.
std::string WholeFile() {
  // Entries 2 to 7 put x's lines at indexes 8 and 9 and t's at 12 and 13; the line numbers used
  // with WithLine depend on this order. The values 7 and 3 differ from a first run's 0 and
  // 3.141592654, so a test can tell a value that was read from a default.
  Table table = modState::FirstRunTable();
  table[0].value = Value::Integer(7);
  table[1].value = Value::Integer(3);
  table[2] = VarEntry{u"x", Value::Double(-0.25)};
  table[3] = VarEntry{u"s", Value::String(u"a, \u5024")};
  table[4] = VarEntry{u"t", Value::Boolean(true)};
  table[5] = VarEntry{u"n", Value::Null()};
  table[6] = VarEntry{u"e", Value::Empty()};
  table[7] = VarEntry{u"big", Value::Double(1e300)};
  return Write({2670, 2790, 1320, 2265}, Radix::Octal, table);
}

// The file with its line `index` (from 0) replaced.
std::string WithLine(std::size_t index, const std::string& line) {
  std::vector<std::string> lines = Lines(WholeFile());
  // An index past the last line throws instead of writing out of bounds. The new text goes in as
  // it is, so it can hold quotes, a zero byte or nothing at all, but a CR LF in it would shift the
  // lines that follow.
  lines.at(index) = line;
  std::string bytes;
  for (const std::string& each : lines)
    bytes += each + "\r\n";
  return bytes;
}

// Puts a byte-order mark in front and widens each byte to two, without decoding UTF-8: A becomes
// 41 00, or 00 41 when big-endian.
std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    // The braces matter: they build a string of two characters. With parentheses the zero would be
    // taken as a count and the result would be empty.
    bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return bytes;
}

TEST(SettingsFileTest, DamageIsWhatNoSaveWrites) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string damage;
  };
  const std::string whole = WholeFile();
  // The same lines with LF ends, built in a lambda called on the spot so that the result can be
  // const.
  const std::string lfEnds = [&] {
    std::string bytes;
    for (const std::string& line : Lines(whole))
      bytes += line + "\n";
    return bytes;
  }();
  // The missing last entry is cut at the last empty quoted name, which leaves 514 lines. The
  // UTF-16 copies are full of zero bytes too, yet the byte-order mark is what must be reported, so
  // that check has to win over the one for NUL.
  const Case cases[] = {
      {"a whole file", whole, ""},
      {"the last entry missing", whole.substr(0, whole.rfind("\"\"\r\n")), ""},
      {"the geometry only", "1\r\n2,3\r\n4\r\n", ""},
      {"an empty file", "", ""},
      {"LF line ends", lfEnds, ""},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + whole, ""},
      {"a fraction without its zero", WithLine(5, ".5"), ""},
      {"a lower-case exponent", WithLine(7, "1e-5"), ""},
      {"an exponent without its sign", WithLine(7, "2E15"), ""},
      {"an empty value", WithLine(5, ""), ""},
      {"a base in quotes", WithLine(3, "\"h\""), ""},
      {"one line more", whole + "\r\n", "more than 516 lines"},
      {"a line more without its end", whole + "x", "more than 516 lines"},
      {"a width that is no number", WithLine(0, "wide"), "line 1: the geometry is no whole number"},
      {"a width with a fraction", WithLine(0, "2.5"), "line 1: the geometry is no whole number"},
      {"a width with an exponent", WithLine(0, "1e3"), "line 1: the geometry is no whole number"},
      {"a width beyond an int", WithLine(0, "2147483648"),
       "line 1: the geometry is no whole number"},
      {"a space before the width", WithLine(0, " 2670"), "line 1: the geometry is no whole number"},
      {"a height without the left", WithLine(1, "2790"),
       "line 2: the height and left are not two whole numbers"},
      {"a third number", WithLine(1, "2790,1320,5"),
       "line 2: the height and left are not two whole numbers"},
      {"a top in quotes", WithLine(2, "\"2265\""), "line 3: the geometry is no whole number"},
      {"a base not in quotes", WithLine(3, "d"), "line 4: no output base in quotes"},
      {"a base that is none of the four", WithLine(3, "\"x\""), "line 4: no output base in quotes"},
      {"a name not in quotes", WithLine(8, "x"), "line 9: a name not in quotes"},
      {"an empty name line", WithLine(8, ""), "line 9: a name not in quotes"},
      {"an unclosed quote", WithLine(8, "\"x"), "line 9: a name not in quotes"},
      {"something after the quote", WithLine(8, "\"x\",\"y\""), "line 9: a name not in quotes"},
      {"a tab in pi's name", WithLine(6, "\"p\ti\""), "line 7: a name with a control character"},
      {"a value that is a word", WithLine(9, "forty"),
       "line 10: a value that is no number, text, #TRUE#, #FALSE# or #NULL#"},
      {"junk after a number", WithLine(9, "1e5x"),
       "line 10: a value that is no number, text, #TRUE#, #FALSE# or #NULL#"},
      {"two values", WithLine(9, "1,2"),
       "line 10: a value that is no number, text, #TRUE#, #FALSE# or #NULL#"},
      {"a plus sign", WithLine(9, "+5"),
       "line 10: a value that is no number, text, #TRUE#, #FALSE# or #NULL#"},
      {"a number beyond the doubles", WithLine(9, "1e999"),
       "line 10: a value that is no number, text, #TRUE#, #FALSE# or #NULL#"},
      {"a keyword in lower case", WithLine(13, "#true#"),
       "line 14: a value that is no number, text, #TRUE#, #FALSE# or #NULL#"},
      {"a line far too long", WithLine(9, std::string((1 << 20) + 1, '7')), "line 10: too long"},
      {"a NUL byte", WithLine(9, std::string("1\0", 2)), "a NUL byte"},
      {"a UTF-16 copy", Utf16(whole, false), "a byte-order mark of UTF-16"},
      {"a big-endian UTF-16 copy", Utf16(whole, true), "a byte-order mark of UTF-16"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.bytes).damage, c.damage) << c.what;
  }
}

// Entries 0 and 1 are ans and pi after any read: with the file's values where it has them, a
// first run's where it does not. Freed, pi would read 0 for ever after the next save.
TEST(SettingsFileTest, AnsAndPiKeepTheirEntriesWhateverTheFileHolds) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string ans;
    std::string pi;
  };
  // The indexes 4 to 7 are ans's name and value, then pi's. A bad name leaves the value beside it
  // in use, and a bad value falls back alone, without touching the other entry. The UTF-16 copy
  // yields nothing usable, so both fall back.
  const Case cases[] = {
      {"a whole file", WholeFile(), "Integer 7", "Integer 3"},
      {"a tab in pi's name", WithLine(6, "\"p\ti\""), "Integer 7", "Integer 3"},
      {"other names there", WithLine(4, "\"x\""), "Integer 7", "Integer 3"},
      {"no names there", WithLine(6, ""), "Integer 7", "Integer 3"},
      {"pi's value unreadable", WithLine(7, "3x"), "Integer 7", "Double 3.141592654"},
      {"ans's value unreadable", WithLine(5, "\x01"), "Integer 0", "Integer 3"},
      // Kept, the NUL would damage every file saved after.
      {"a NUL in ans's text", WithLine(5, std::string("\"a\0\"", 4)), "Integer 0", "Integer 3"},
      {"a UTF-16 copy", Utf16(WholeFile(), false), "Integer 0", "Double 3.141592654"},
  };
  for (const Case& c : cases) {
    const StoredSettings read = Read(c.bytes);
    EXPECT_EQ(read.varTable[0].name, u"ans") << c.what;
    EXPECT_EQ(read.varTable[1].name, u"pi") << c.what;
    EXPECT_EQ(Describe(read.varTable[0].value), c.ans) << c.what;
    EXPECT_EQ(Describe(read.varTable[1].value), c.pi) << c.what;
  }
}

// Random damage anywhere: the names stay, and a save writes back what was read, whole.
TEST(SettingsFileTest, RandomDamageNeverFreesAnsOrPi) {
  const std::string whole = WholeFile();
  // A fixed seed repeats the same rounds on each run with the same standard library, so the round
  // number in a failure message is enough to find the case again.
  std::mt19937 generator(516);
  // Drawn as int and cast later, because the standard does not allow char types for this
  // distribution.
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 500; ++round) {
    std::string bytes = whole;
    // Both ends are included. In this file pi's name and value lines take bytes 38 to 46, and byte
    // 80 is the second byte of t's value, so header, ans, pi, x and s are all within reach.
    std::uniform_int_distribution<std::size_t> at(0, 80);  // the head of the file and pi's lines
    for (int hit = 0; hit < 3; ++hit) {
      // The three hits may fall on the same byte. One that makes or breaks a line end shifts the
      // lines after it, so a name can land where a value was expected.
      bytes[at(generator)] = static_cast<char>(byte(generator));
    }
    const StoredSettings read = Read(bytes);
    // The geometry is fixed because the one read may have gaps after the damage, while a save
    // needs four numbers. Base and table are the ones that were read.
    const StoredSettings again = Read(Write({1, 2, 3, 4}, read.radixMode, read.varTable));
    // An empty report means the save wrote nothing that the reader itself objects to, so damage
    // does not pass from one save to the next. ASSERT stops at the first bad round.
    ASSERT_EQ(again.damage, "") << "round " << round;
    for (std::size_t i : {std::size_t{0}, std::size_t{1}}) {
      ASSERT_EQ(read.varTable[i].name, i == 0 ? u"ans" : u"pi") << "round " << round;
      ASSERT_EQ(again.varTable[i].name, read.varTable[i].name) << "round " << round;
      ASSERT_EQ(Describe(again.varTable[i].value), Describe(read.varTable[i].value))
          << "round " << round;
    }
  }
}

}  // namespace
}  // namespace kalvoro
