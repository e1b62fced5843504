// The order of what the calculator asks of its window while it loads and follows the window's
// size, nested size notifications and the events a yield runs included.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/calculator.h"
#include "state/settings_file.h"
#include "support/fake_window_host.h"
#include "support/recording_settings_store.h"

namespace kalvoro {
namespace {

using Calls = std::vector<std::string>;

// A 3 x 2 cell client whose size notifications arrive inside the geometry setters.
class WindowEventsTest : public ::testing::Test {
 protected:
  WindowEventsTest() {
    host.onResize = [this] { calc.Resize(); };
  }

  void StoreGeometry(const WindowGeometry& geometry) {
    std::ostringstream out;
    WriteSettings(out, geometry, Radix::Decimal, modState::FirstRunTable());
    store.file = out.str();
  }
  void LoadAndForget() {
    calc.Load();
    host.calls.clear();
  }

  FakeWindowHost host{3 * 8, 2 * 14};
  FakeDebugWindowHost debugHost;
  RecordingSettingsStore store;
  Calculator calc{host, debugHost, store};
};

Calls Joined(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// What the fake delivers inside a call, bracketed as it logs it.
Calls Inside(const std::string& what, const Calls& calls) {
  return Joined({{"[" + what}, calls, {what + "]"}});
}

Calls DrawsTwoRows(int columns) {
  const std::string run = " x" + std::to_string(columns);
  return {"DrawCells 0,0" + run, "DrawCells 0,1" + run};
}

// What Load does once the settings are applied.
Calls LoadsGrid(int columns) {
  return Joined({{"SetTitle", "ClientWidth", "ClientHeight", "SetBorderLines",
                  "SetCursorBlockSize 8x14", "SetWindowState 0"},
                 DrawsTwoRows(columns)});
}

// Every Resize starts so, unless minimised; a grid of the same size ends it there.
const Calls kYieldAndRead = {"YieldToPendingEvents", "GetWindowState", "ClientWidth",
                             "ClientHeight"};

// Unload on a normal window: the geometry is saved, then the program ends.
const Calls kSavesForClosing = {"GetWindowState", "OuterWidthTwips", "OuterHeightTwips",
                                "LeftTwips", "TopTwips"};
const Calls kCloses = Joined({kSavesForClosing, {"EndProgram"}});

// A new grid is built from the size just read; the window is not asked again.
Calls Rebuilds(int columns) {
  return Joined({DrawsTwoRows(columns),
                 {"SetBorderLines", "SetCursorBlockVisible false", "MoveCursorBlock 0,0"}});
}

TEST_F(WindowEventsTest, LoadWithoutSettingsTellsTheCellsFirstAndDrawsLast) {
  calc.Load();
  EXPECT_EQ(host.calls, Joined({{"SetCellGeometry 8x14+0+1"}, LoadsGrid(3)}));
}

TEST_F(WindowEventsTest, AStoredSizeResizesInsideItsSetterBeforeLoadBuildsTheGrid) {
  // Four columns wide, as high as the client already is.
  StoreGeometry({4 * 8 * 15, 2 * 14 * 15, 1500, 2250});
  calc.Load();
  EXPECT_EQ(host.calls, Joined({{"SetCellGeometry 8x14+0+1", "SetOuterWidthTwips 480"},
                                Inside("resize", Joined({kYieldAndRead, Rebuilds(4)})),
                                {"SetOuterHeightTwips 420"},
                                Inside("resize", kYieldAndRead),
                                {"SetLeftTwips 1500", "SetTopTwips 2250"},
                                LoadsGrid(4)}));
}

TEST_F(WindowEventsTest, ACloseInsideTheNestedResizeEndsLoadThere) {
  StoreGeometry({4 * 8 * 15, 2 * 14 * 15, 1500, 2250});
  host.onYield = [this] { EXPECT_TRUE(calc.Unload()); };
  calc.Load();
  EXPECT_TRUE(calc.Ended());
  EXPECT_EQ(
      host.calls,
      Joined({{"SetCellGeometry 8x14+0+1", "SetOuterWidthTwips 480"},
              Inside("resize", Joined({{"YieldToPendingEvents"}, Inside("events", kCloses)}))}));
}

// A host that asks before closing without the file takes Unload's steps one part at a time.
TEST_F(WindowEventsTest, ClosingInTwoStepsEndsOnlyAtTheSecond) {
  LoadAndForget();
  store.writable = false;
  EXPECT_FALSE(calc.SaveForClosing());
  EXPECT_FALSE(calc.Ended());
  store.writable = true;
  EXPECT_TRUE(calc.SaveForClosing());
  EXPECT_FALSE(calc.Ended());
  calc.EndProgram();
  EXPECT_TRUE(calc.Ended());
  EXPECT_EQ(host.calls, Joined({kSavesForClosing, kCloses}));
  EXPECT_EQ(store.writes, 1);

  // Once ended, neither step does anything.
  host.calls.clear();
  EXPECT_TRUE(calc.SaveForClosing());
  calc.EndProgram();
  EXPECT_TRUE(host.calls.empty());
}

struct ResizeCase {
  const char* name;
  std::function<void(FakeWindowHost&, Calculator&)> before;
  Calls expected;
};

class ResizeEvents : public WindowEventsTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeEvents, YieldFirstThenReadTheSizeAndRebuildOnlyForANewGrid) {
  const ResizeCase& c = GetParam();
  LoadAndForget();
  c.before(host, calc);
  calc.Resize();
  EXPECT_EQ(host.calls, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizeEvents,
    ::testing::Values(
        ResizeCase{"a new grid", [](FakeWindowHost& host, Calculator&) { host.clientWidth = 32; },
                   Joined({kYieldAndRead, Rebuilds(4)})},
        ResizeCase{"the same grid",
                   [](FakeWindowHost& host, Calculator&) { host.clientWidth = 31; }, kYieldAndRead},
        ResizeCase{"minimised",
                   [](FakeWindowHost& host, Calculator&) {
                     host.state = WindowState::Minimized;
                     host.clientWidth = 0;
                     host.clientHeight = 0;
                   },
                   {"YieldToPendingEvents", "GetWindowState"}},
        // A key queued before the resize is typed first; the size is read after it.
        ResizeCase{"a key in the yield",
                   [](FakeWindowHost& host, Calculator& calc) {
                     host.clientWidth = 32;
                     host.onYield = [&calc] { calc.KeyPress(u'a'); };
                   },
                   Joined({{"YieldToPendingEvents"},
                           Inside("events", {"GetInputMethodStatus", "DrawCells 0,0 x1",
                                             "MoveCursorBlock 8,0"}),
                           {"GetWindowState", "ClientWidth", "ClientHeight"},
                           Rebuilds(4)})},
        // A close in the yield saves and ends; nothing of the resize reaches the window after.
        ResizeCase{"a close in the yield",
                   [](FakeWindowHost& host, Calculator& calc) {
                     host.clientWidth = 32;
                     host.onYield = [&calc] { EXPECT_TRUE(calc.Unload()); };
                   },
                   Joined({{"YieldToPendingEvents"}, Inside("events", kCloses)})}));

// Once the program has ended, no event reaches the window, the debug window or the file; the
// two that answer say the file needs nothing more.
TEST_F(WindowEventsTest, AfterTheEndNoEventDoesAnything) {
  bool answer = true;
  const std::pair<const char*, std::function<void()>> events[] = {
      {"Load", [&] { calc.Load(); }},
      {"Resize", [&] { calc.Resize(); }},
      {"KeyDown", [&] { calc.KeyDown(39); }},
      {"KeyPress", [&] { calc.KeyPress(u'1'); }},
      {"TimerTick", [&] { calc.TimerTick(); }},
      {"ResetFromDebugWindow", [&] { calc.ResetFromDebugWindow(); }},
      {"Unload", [&] { answer = calc.Unload(); }},
      {"SaveSettingsNow", [&] { answer = calc.SaveSettingsNow(); }},
  };
  calc.Load();
  ASSERT_TRUE(calc.Unload());
  ASSERT_TRUE(calc.Ended());
  store.writable = false;  // a save that were tried would answer false
  for (const auto& [name, event] : events) {
    SCOPED_TRACE(name);
    host.calls.clear();
    const int debugChanges = debugHost.changes;
    event();
    EXPECT_TRUE(answer);
    EXPECT_EQ(host.calls, Calls{});
    EXPECT_EQ(debugHost.changes, debugChanges);
    EXPECT_EQ(store.writes, 1);
  }
}

}  // namespace
}  // namespace kalvoro
