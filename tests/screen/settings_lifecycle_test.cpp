// Start-up reads the settings file, closing and "exit" write it, and a change is saved soon.
#include <gtest/gtest.h>

#include "calc/value_text.h"
#include "interpreter/calculator.h"
#include "support/fake_window_host.h"
#include "support/recording_settings_store.h"
#include "support/rows.h"
#include "support/typing.h"

namespace kalvoro {
namespace {

class SettingsLifecycleTest : public ::testing::Test {
 protected:
  SettingsLifecycleTest() {
    host.onResize = [this] { calc.Resize(); };
  }

  // A file saved by another calculator that ran the given keys.
  static std::string SavedAfter(std::u16string_view keys, int clientWidth = 178) {
    FakeWindowHost otherHost(clientWidth, 186);
    FakeDebugWindowHost otherDebug;
    RecordingSettingsStore otherStore;
    Calculator other(otherHost, otherDebug, otherStore);
    other.Load();
    Type(other, keys);
    // Unload is what writes the file that the next line dereferences. The check is EXPECT because
    // ASSERT returns no value and will not compile in a function that must return one.
    EXPECT_TRUE(other.Unload());
    return *otherStore.file;
  }

  FakeWindowHost host{178, 186};
  FakeDebugWindowHost debugHost;
  RecordingSettingsStore store;
  Calculator calc{host, debugHost, store};
};

TEST_F(SettingsLifecycleTest, AFirstRunStartsFromDefaultsAndTheDesignGeometry) {
  calc.Load();
  EXPECT_EQ(calc.View().RadixMode(), Radix::Decimal);
  EXPECT_EQ(calc.View().VarTable()[0].name, u"ans");
  EXPECT_EQ(ToText(calc.View().LookupVariable(u"pi")), u"3.141592654");
  EXPECT_EQ(host.clientWidth, 178);
  EXPECT_EQ(host.left, 1320);
  EXPECT_EQ(store.writes, 0);
}

TEST_F(SettingsLifecycleTest, AFileThatCannotBeUsedStartsAsAFirstRunAndSaysWhy) {
  // The file is valid and differs from the defaults in base, x and width (320 against 178), so
  // anything taken from it despite the answer would fail a check below.
  store.file = SavedAfter(u"x=12.5\rseth\r", 320);
  const SettingsReadResult answers[] = {SettingsReadResult::Unreadable("cannot read: I/O error"),
                                        SettingsReadResult::Refused("set.ini is a FIFO")};
  for (const SettingsReadResult& answer : answers) {
    SCOPED_TRACE(answer.reason);
    FakeWindowHost freshHost(178, 186);
    Calculator fresh(freshHost, debugHost, store);
    store.readAnswer = answer;
    fresh.Load();
    EXPECT_EQ(fresh.LastSettingsLoad().status, answer.status);
    EXPECT_EQ(fresh.LastSettingsLoad().reason, answer.reason);
    EXPECT_EQ(fresh.View().RadixMode(), Radix::Decimal);
    EXPECT_EQ(ToText(fresh.View().LookupVariable(u"x")), u"0");
    EXPECT_EQ(freshHost.clientWidth, 178);
    EXPECT_EQ(freshHost.left, 1320);
  }
  EXPECT_EQ(store.writes, 0);  // the file is left as it is
}

TEST_F(SettingsLifecycleTest, StartUpRestoresWhatTheLastRunSaved) {
  store.file = SavedAfter(u"x=12.5\rseth\r255\r", 320);
  calc.Load();
  EXPECT_EQ(calc.View().RadixMode(), Radix::Hexadecimal);
  EXPECT_EQ(host.title, u"Kalvoro v1.00 (16進数)");
  EXPECT_EQ(ToText(calc.View().LookupVariable(u"x")), u"12.5");
  EXPECT_EQ(ToText(calc.View().LookupVariable(u"ans")), u"255");
  // The stored size resized the window during Load; the grid follows it.
  EXPECT_EQ(host.clientWidth, 320);
  // Cells are 8 x 14 pixels: 320 / 8 gives 40 columns, and 186 / 14 gives 13 whole rows with 4
  // pixels over. The cell array is one longer than the grid.
  EXPECT_EQ(calc.View().Columns(), 40);
  EXPECT_EQ(calc.View().Cells().size(), 40u * 13 + 1);
}

TEST_F(SettingsLifecycleTest, ClosingWhileMinimisedSavesTheNormalWindow) {
  calc.Load();
  host.state = WindowState::Minimized;
  // Starts as Minimized so that the test also fails if the write never happens. The state is taken
  // inside the write because after Unload it would no longer show which came first.
  WindowState stateWhenSaved = WindowState::Minimized;
  store.onWrite = [&] { stateWhenSaved = host.state; };
  EXPECT_TRUE(calc.Unload());
  EXPECT_EQ(stateWhenSaved, WindowState::Normal);
  EXPECT_EQ(store.writes, 1);
  EXPECT_TRUE(host.ended);
}

TEST_F(SettingsLifecycleTest, ClosingEndsEvenWhenTheFileCannotBeWritten) {
  calc.Load();
  store.writable = false;
  // The false result reports the failed write only; closing goes on regardless, while the exit
  // statement stays running when it cannot write.
  EXPECT_FALSE(calc.Unload());
  EXPECT_TRUE(host.ended);
}

TEST_F(SettingsLifecycleTest, ExitWritesOnceAndEndsAtOnce) {
  calc.Load();
  Type(calc, u"x=7\rexit\r");
  EXPECT_EQ(store.writes, 1);
  EXPECT_TRUE(calc.Ended());
  // The client is 178 / 8 = 22 columns wide, so the x=7 line takes row 0 and exit stands in cells
  // 22 to 25 of row 1; the position stays at 26, just behind it.
  EXPECT_EQ(calc.View().Locate(), 22 + 4);  // no new row after it
  EXPECT_TRUE(calc.Unload());
  EXPECT_EQ(store.writes, 1);
  EXPECT_NE(store.file->find("\"x\"\r\n7\r\n"), std::string::npos);
}

TEST_F(SettingsLifecycleTest, ExitThatCannotWriteReportsAndKeepsRunning) {
  calc.Load();
  store.writable = false;
  Type(calc, u"exit\r");
  EXPECT_FALSE(calc.Ended());
  std::u16string firstRow;
  for (int i = 0; i < 22; ++i) {
    const std::int16_t code = calc.View().Cells()[i];
    firstRow += code == kLineEndMarker ? u'¶' : static_cast<char16_t>(code);
  }
  EXPECT_EQ(firstRow, Row(u"exit EX Error"));
  EXPECT_EQ(calc.View().Locate(), 22);
}

TEST_F(SettingsLifecycleTest, ChangesAskForASaveAndOtherStatementsDoNot) {
  calc.Load();
  struct Case {
    std::u16string keys;
    bool changes;
  };
  // Choosing the base asks for a save even when it is the base already.
  const Case cases[] = {{u"x=5\r", true},      {u"1+2\r", true},    {u"\r", false},
                        {u"seth\r", true},     {u"cls\r", false},   {u"clear\r", true},
                        {u"abc\b\b\b", false}, {u"sin=1\r", false}, {u"setd\r", true},
                        {u"setd\r", true},     {u"x=1+\r", false}};
  // One calculator runs the cases in order, so each starts from what the former left: the three
  // backspaces empty the line again before sin=1 is typed, and the second setd meets a base that
  // is already decimal.
  for (const Case& c : cases) {
    const int before = host.saveRequests;
    Type(calc, c.keys);
    EXPECT_EQ(host.saveRequests - before, c.changes ? 1 : 0)
        << std::string(c.keys.begin(), c.keys.end());
  }
  EXPECT_TRUE(calc.SaveSettingsNow());
  store.writable = false;
  EXPECT_FALSE(calc.SaveSettingsNow());
}

TEST_F(SettingsLifecycleTest, ADebugResetThatCannotSaveDoesNotLoadTheOldFile) {
  calc.Load();
  Type(calc, u"x=5\r2*3\rseto\r");
  ASSERT_TRUE(calc.SaveSettingsNow());
  // The file now holds base o and the 6 from 2*3. These keys move the memory away from it, so a
  // load after the failed save would show.
  Type(calc, u"seth\r7\r");
  store.writable = false;
  const int saveRequests = host.saveRequests;
  calc.ResetFromDebugWindow();
  EXPECT_EQ(calc.View().VarTable()[2].name, u"");
  // Not the saved "o" and 6.
  EXPECT_EQ(calc.View().RadixMode(), Radix::Hexadecimal);
  EXPECT_EQ(ToText(calc.View().LookupVariable(u"ans")), u"7");
  EXPECT_FALSE(host.ended);
  // The freed table still has to reach the file.
  EXPECT_EQ(host.saveRequests - saveRequests, 1);
}

// Loading the file again may resize the window at once, and the events that resize runs may
// close it; nothing is asked of the window after that.
TEST_F(SettingsLifecycleTest, ADebugResetClosedInsideItsResizeAsksForNoSave) {
  calc.Load();
  Type(calc, u"x=5\r");
  const int saveRequests = host.saveRequests;
  // Set only now, so that it fires inside the reset: the reset saves and loads, the stored size
  // resizes the window, and the yield in Resize runs this close.
  host.onYield = [this] { EXPECT_TRUE(calc.Unload()); };
  calc.ResetFromDebugWindow();
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(host.saveRequests, saveRequests);
  EXPECT_EQ(store.writes, 2);  // the reset's save, then the close's
}

TEST_F(SettingsLifecycleTest, TheDebugResetFreesUserVariablesSavesAndLoads) {
  calc.Load();
  Type(calc, u"x=5\ry=6\r2*3\rseto\r");
  calc.ResetFromDebugWindow();
  EXPECT_EQ(store.writes, 1);
  EXPECT_EQ(calc.View().VarTable()[2].name, u"");
  // The reset frees the user entries only, so ans keeps its 6; ClearVariables would have put it
  // back to 0.
  EXPECT_EQ(ToText(calc.View().LookupVariable(u"ans")), u"6");
  EXPECT_EQ(calc.View().RadixMode(), Radix::Octal);
  const std::string saved = *store.file;
  // An entry takes two lines, the quoted name and then the value. The freed third entry is written
  // too, as an empty name with 0.
  EXPECT_NE(saved.find("\"ans\"\r\n6\r\n\"pi\"\r\n3.141592654\r\n\"\"\r\n0\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kalvoro
