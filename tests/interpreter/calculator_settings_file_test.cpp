// Two calculators on one settings file, their reads and saves interleaved step by step as two
// programs' may be; and a damaged file, as the hosts see it through the view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calc/value_text.h"
#include "frontend/save_failure.h"
#include "interpreter/calculator.h"
#include "state/observed_settings_store.h"
#include "state/utf8.h"
#include "support/fake_window_host.h"
#include "support/shared_settings_file.h"
#include "support/typing.h"

namespace kalvoro {
namespace {

// One program: a window, a calculator and the store the hosts put between them, which notes
// every write for the title as theirs does.
struct Program {
  explicit Program(SharedSettingsFile& file)
      : store(file),
        observed(store, [this](const SettingsWriteResult& result) { saveFailure.Noted(result); }) {}

  std::u16string Title() const {
    const CalculatorView view = calc.View();
    return saveFailure.Title(view.Title(), SettingsFileMarks::Of(view));
  }

  FakeWindowHost host;
  FakeDebugWindowHost debugHost;
  SharedFileStore store;
  SaveFailure saveFailure;
  ObservedSettingsStore observed;
  Calculator calc{host, debugHost, observed};
};

// Distinct names for variables, in the digits 1 to 9 that names may hold.
std::u16string NameOf(char16_t first, int i) {
  std::u16string text(1, first);
  for (int n = i; n > 0; n /= 9)
    text.push_back(static_cast<char16_t>(u'1' + n % 9));
  return text;
}

class TwoProgramsTest : public ::testing::Test {
 protected:
  // The file as a program started now would read it.
  std::string Reads(std::u16string_view name) {
    Program fresh(file);
    fresh.calc.Load();
    return EncodeUtf8(ToText(fresh.calc.View().LookupVariable(name)));
  }
  Radix BaseRead() {
    Program fresh(file);
    fresh.calc.Load();
    return fresh.calc.View().RadixMode();
  }
  void Seed(std::u16string_view keys) {
    Program first(file);
    first.calc.Load();
    Type(first.calc, keys);
    ASSERT_TRUE(first.calc.SaveSettingsNow());
  }

  SharedSettingsFile file;
  Program a{file};
  Program b{file};
};

// A reads, B reads, A saves, B saves: what each changed is in the file, the rest of what the
// file held stays, and where the two changed the same thing the later save's is kept.
TEST_F(TwoProgramsTest, InterleavedSavesKeepBothProgramsChanges) {
  struct Case {
    const char* what;
    std::u16string typedInA;
    std::u16string typedInB;
    std::vector<std::pair<std::u16string, std::string>> reads;
    Radix base;
  };
  const Case cases[] = {
      {"different names",
       u"y=2\r",
       u"z=3\r",
       {{u"x", "1"}, {u"y", "2"}, {u"z", "3"}, {u"w", "4"}},
       Radix::Decimal},
      {"the same name", u"x=5\r", u"x=6\r", {{u"x", "6"}, {u"w", "4"}}, Radix::Decimal},
      {"a name the later save did not change",
       u"x=5\r",
       u"y=2\r",
       {{u"x", "5"}, {u"y", "2"}, {u"w", "4"}},
       Radix::Decimal},
      {"new names on both sides, some the same",
       u"p=1\rq=2\r",
       u"q=3\rr=4\r",
       {{u"p", "1"}, {u"q", "3"}, {u"r", "4"}, {u"x", "1"}},
       Radix::Decimal},
      {"ans from each", u"2+3\r", u"y=2\r", {{u"ans", "5"}, {u"y", "2"}}, Radix::Decimal},
      {"the base on one side", u"seth\r", u"z=3\r", {{u"z", "3"}}, Radix::Hexadecimal},
      {"the base on both sides", u"seth\r", u"setb\r", {{u"x", "1"}}, Radix::Binary},
      // A clear rewrites what its program read, not what the other added since.
      {"a clear in the later save",
       u"y=2\rx=9\r",
       u"clear\r",
       {{u"x", "0"}, {u"w", "0"}, {u"y", "2"}, {u"ans", "0"}},
       Radix::Decimal},
      {"a clear in the earlier save",
       u"clear\r",
       u"y=2\r",
       {{u"x", "0"}, {u"w", "0"}, {u"y", "2"}},
       Radix::Decimal},
      // ans was 0 when B read it; the clear sets it again all the same.
      {"a clear after the other's answer", u"2+3\r", u"clear\r", {{u"ans", "0"}}, Radix::Decimal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file = SharedSettingsFile{};
    Seed(u"x=1\rw=4\r");
    Program first(file);
    Program second(file);
    first.calc.Load();
    second.calc.Load();
    second.host.clientWidth = 258;
    Type(first.calc, c.typedInA);
    ASSERT_TRUE(first.calc.SaveSettingsNow());
    Type(second.calc, c.typedInB);
    ASSERT_TRUE(second.calc.SaveSettingsNow());
    EXPECT_EQ(second.store.merges, 1);
    for (const auto& [name, value] : c.reads) {
      EXPECT_EQ(Reads(name), value) << EncodeUtf8(name);
    }
    EXPECT_EQ(BaseRead(), c.base);
    // The size is the later saver's window's.
    EXPECT_TRUE(file.bytes->starts_with(std::to_string(258 * 15) + "\r\n"));
  }
}

// Saves in turns, each program going on with its own table: after any number of rounds every
// name either stored is in the file with its last value.
TEST_F(TwoProgramsTest, SavesInTurnsLoseNothing) {
  a.calc.Load();
  b.calc.Load();
  for (int round = 1; round <= 40; ++round) {
    Program& saver = round % 2 ? a : b;
    const std::u16string name = NameOf(round % 2 ? u'a' : u'b', round);
    Type(saver.calc, name + u"=" + DecodeUtf8Lenient(std::to_string(round)) + u"\r");
    ASSERT_TRUE(saver.calc.SaveSettingsNow()) << round;
  }
  for (int round = 1; round <= 40; ++round) {
    EXPECT_EQ(Reads(NameOf(round % 2 ? u'a' : u'b', round)), std::to_string(round)) << round;
  }
}

// What no longer fits in the file's 256 entries is named in the view and marked in the title
// while it stays out, never dropped without a word.
TEST_F(TwoProgramsTest, VariablesThatDoNotFitAreMarked) {
  a.calc.Load();
  b.calc.Load();
  for (int i = 0; i < 200; ++i)
    Type(a.calc, NameOf(u'a', i) + u"=1\r");
  ASSERT_TRUE(a.calc.SaveSettingsNow());
  for (int i = 0; i < 60; ++i)
    Type(b.calc, NameOf(u'b', i) + u"=2\r");
  const std::u16string title = b.Title();
  ASSERT_TRUE(b.calc.SaveSettingsNow());
  // 54 of B's 60 fit beside A's 200.
  const std::vector<std::u16string>& leftOut = b.calc.View().VariablesLeftOut();
  ASSERT_EQ(leftOut.size(), 6u);
  EXPECT_EQ(leftOut.front(), NameOf(u'b', 54));
  EXPECT_EQ(Reads(NameOf(u'b', 53)), "2");
  EXPECT_EQ(Reads(NameOf(u'b', 54)), "0");
  EXPECT_EQ(Reads(NameOf(u'a', 199)), "1");
  EXPECT_EQ(b.Title(), title + kVariablesLeftOutMark);
  EXPECT_EQ(a.Title(), title);
}

// A damaged file is read as far as it goes, kept aside before the first save replaces it and
// marked in the title until the window closes, through saves and reloads of a whole file.
TEST_F(TwoProgramsTest, ADamagedFileIsMarkedUntilTheWindowCloses) {
  Seed(u"x=1\r");
  std::string damaged = *file.bytes;
  damaged.replace(damaged.find("\"x\""), 3, "x");
  file.bytes = damaged;
  a.calc.Load();
  const std::u16string plain = a.calc.View().Title();
  EXPECT_EQ(a.calc.View().SettingsFileDamage(), "line 9: a name not in quotes");
  EXPECT_EQ(a.calc.LastSettingsLoad().DamageNotice().empty(), false);
  EXPECT_EQ(a.Title(), plain + kSettingsDamagedMark);
  EXPECT_EQ(ToText(a.calc.View().LookupVariable(u"x")), u"1");

  ASSERT_TRUE(a.calc.SaveSettingsNow());
  EXPECT_EQ(file.keptAside, std::vector<std::string>{damaged});
  a.calc.ResetFromDebugWindow();
  EXPECT_EQ(a.calc.LastSettingsLoad().damage, "");
  EXPECT_EQ(a.Title(), plain + kSettingsDamagedMark);
  ASSERT_TRUE(a.calc.SaveSettingsNow());
  EXPECT_EQ(file.keptAside.size(), 1u);
  // The other program read a whole file.
  b.calc.Load();
  EXPECT_EQ(b.Title(), b.calc.View().Title());
}

}  // namespace
}  // namespace kalvoro
