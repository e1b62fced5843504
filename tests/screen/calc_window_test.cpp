/*
 * Checks how the calculator turns the window's client size into a grid of 8 x 14 cells, and what
 * survives when that size changes. Tests set the size or state on the fake host, call Load or
 * Resize as the window would, and read the result through View() and the host's records. Resize
 * depends on the cell size that Load sets, and the two can nest, because applying a stored
 * geometry during Load reports a size change. Unload ends the calculator, after which keys have no
 * effect.
 */
#include "screen/calc_window.h"

#include <gtest/gtest.h>

#include <sstream>

#include "state/settings_file.h"
#include "support/recording_settings_store.h"
#include "support/screen_fixture.h"
#include "support/typing.h"

namespace kalvoro {
namespace {

// A settings file as a save writes it, with the first run's variables.
std::string SettingsText(const WindowGeometry& geometry) {
  std::ostringstream out;
  WriteSettings(out, geometry, Radix::Decimal, modState::FirstRunTable());
  return out.str();
}

TEST(CalcWindowTest, LoadLaysOutTheDesignSizeGrid) {
  ScreenFixture f(1, 1);
  // Partial cells are dropped: 178 / 8 gives 22 columns and 186 / 14 gives 13 rows. The border
  // lines follow the grid and not the client area, at 22 * 8 = 176 and 13 * 14 = 182.
  f.host.clientWidth = 178;
  f.host.clientHeight = 186;
  f.host.state = WindowState::Minimized;
  f.host.ForgetDrawing();
  f.calc.Load();
  EXPECT_EQ(f.calc.View().Columns(), 22);
  EXPECT_EQ(f.calc.View().Rows(), 13);
  EXPECT_EQ(f.calc.View().Cells().size(), 287u);
  EXPECT_EQ(f.host.borderLines, (BorderLines{{176, 0, 176, 182}, {0, 182, 176, 182}}));
  EXPECT_EQ(f.host.cursorWidth, 8);
  EXPECT_EQ(f.host.cursorHeight, 14);
  EXPECT_EQ(f.host.title, u"Kalvoro v1.00 (10進数)");
  EXPECT_EQ(f.host.state, WindowState::Normal);
  EXPECT_EQ(f.host.drawnCells.size(), 286u);  // every cell drawn
  EXPECT_EQ(f.calc.View().Title(), u"Kalvoro v1.00 (10進数)");
  EXPECT_EQ(f.calc.View().RadixMode(), Radix::Decimal);
  // Load leaves the debug window's size labels alone.
  EXPECT_EQ(f.calc.View().DebugWindow().TxtbWidth(), u"Label4");
}

struct ResizeCase {
  int width;
  int height;
  bool rebuilt;
  int columns;
  int rows;
};

class ResizeTable : public ::testing::TestWithParam<ResizeCase> {};

// From the design size of 22 x 13 cells: only a change of cell count rebuilds the grid.
TEST_P(ResizeTable, RebuildsOnlyWhenTheCellCountChanges) {
  const ResizeCase& c = GetParam();
  ScreenFixture f(1, 1);
  f.host.clientWidth = 178;
  f.host.clientHeight = 186;
  f.calc.Load();
  // The typed text tells the two outcomes apart: a grid that is kept still has the a and the
  // cursor at 3, while a rebuilt one is blank with the cursor at 0 and hidden.
  Type(f.calc, u"abc");
  f.host.clientWidth = c.width;
  f.host.clientHeight = c.height;
  f.calc.Resize();
  EXPECT_EQ(f.calc.View().Columns(), c.columns);
  EXPECT_EQ(f.calc.View().Rows(), c.rows);
  EXPECT_EQ(f.calc.View().Cells().size(), static_cast<std::size_t>(c.columns * c.rows + 1));
  if (c.rebuilt) {
    // With a single column the first cell is also the end of its row, so it holds a marker instead
    // of a blank.
    EXPECT_EQ(f.calc.View().Cells()[0], c.columns == 1 ? kLineEndMarker : kBlank);
    EXPECT_EQ(f.calc.View().Locate(), 0);
    EXPECT_FALSE(f.host.cursorVisible);
    EXPECT_FALSE(f.calc.View().CursorVisible());
    EXPECT_EQ(f.CursorCell(), 0);
  } else {
    EXPECT_EQ(f.calc.View().Cells()[0], u'a');
    EXPECT_EQ(f.calc.View().Locate(), 3);
    EXPECT_TRUE(f.host.cursorVisible);
  }
}

// The pairs sit on either side of a cell edge: 183 / 8 is still 22 and 184 / 8 is 23, 195 / 14 is
// still 13 and 196 / 14 is 14. Sizes below one cell give one row or column. At 3840 x 2160, 480
// columns leave room for 32,767 / 480 = 68 rows, not the 154 that would fit.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizeTable,
    ::testing::Values(ResizeCase{183, 186, false, 22, 13}, ResizeCase{184, 186, true, 23, 13},
                      ResizeCase{178, 195, false, 22, 13}, ResizeCase{178, 196, true, 22, 14},
                      ResizeCase{178, 5, true, 22, 1}, ResizeCase{3, 186, true, 1, 13},
                      // Beyond 32,767 cells the rows are cut.
                      ResizeCase{3840, 2160, true, 480, 68},
                      ResizeCase{300000, 50, true, 32767, 1}));

TEST(CalcWindowTest, ResizeWritesTheGridSizeToTheDebugWindow) {
  ScreenFixture f(22, 13);
  f.host.clientWidth = 40 * 8;
  f.host.clientHeight = 12 * 14;
  f.calc.Resize();
  EXPECT_EQ(f.calc.View().DebugWindow().TxtbWidth(), u"40");
  EXPECT_EQ(f.calc.View().DebugWindow().TxtbHeight(), u"12");
  EXPECT_EQ(f.host.borderLines, (BorderLines{{320, 0, 320, 168}, {0, 168, 320, 168}}));
}

TEST(CalcWindowTest, AClientLowerThanOneCellRebuildsAtEveryNotification) {
  ScreenFixture f(22, 13);
  f.host.clientHeight = 10;
  f.calc.Resize();
  ASSERT_EQ(f.calc.View().Rows(), 1);
  Type(f.calc, u"abc");
  // The size has not changed since the last call, but 10 pixels hold no whole row of 14 while the
  // grid has one, and the typed text is cleared again.
  f.calc.Resize();
  EXPECT_EQ(f.calc.View().Cells()[0], 32);
}

TEST(CalcWindowTest, MinimisingAndRestoringKeepsTheBoard) {
  ScreenFixture f(22, 13);
  Type(f.calc, u"abc");
  // A minimised window reports a size of 0 x 0. Resize must leave the board alone then, or the
  // text would be gone before the window is restored to its old size.
  f.host.state = WindowState::Minimized;
  f.host.clientWidth = 0;
  f.host.clientHeight = 0;
  f.calc.Resize();
  f.host.state = WindowState::Normal;
  f.host.clientWidth = 22 * 8;
  f.host.clientHeight = 13 * 14;
  f.calc.Resize();
  EXPECT_EQ(f.calc.View().Cells()[0], u'a');
  EXPECT_EQ(f.calc.View().Locate(), 3);
}

TEST(CalcWindowTest, ResizeLetsPendingEventsRunFirstAndThenReadsTheSize) {
  ScreenFixture f(22, 13);
  // The width changes while Resize yields. A width read before the yield would still give 22
  // columns.
  f.host.onYield = [&f] { f.host.clientWidth = 30 * 8; };
  f.calc.Resize();
  EXPECT_EQ(f.host.yields, 1);
  EXPECT_EQ(f.calc.View().Columns(), 30);
}

TEST(CalcWindowTest, ResizeBeforeLoadHasSetTheCellSizeDoesNothing) {
  FakeWindowHost host;
  FakeDebugWindowHost debugHost;
  Calculator calc(host, debugHost);
  // Load has not run, so there is no cell size to divide the client area by, and the board stays
  // empty with 0 columns.
  calc.Resize();
  EXPECT_EQ(calc.View().Columns(), 0);
  EXPECT_TRUE(calc.View().Cells().empty());
}

TEST(CalcWindowTest, ResizeDuringLoadBuildsTheGridThatLoadThenKeeps) {
  FakeWindowHost host(100, 100);
  FakeDebugWindowHost debugHost;
  RecordingSettingsStore store;
  // The stored sizes are pixels times 15, so they stand for a client area of 178 x 186. The host
  // starts at 100 x 100, which would give 12 columns, so a result of 22 shows that the stored
  // geometry was applied first.
  store.file = SettingsText({178 * 15, 186 * 15, 1320, 2265});
  Calculator calc(host, debugHost, store);
  // Applying the stored geometry notifies a size change right after the cell size is set.
  int columnsAfterResize = 0;
  bool cursorShownAfterResize = true;
  // This runs inside Load, so the values are captured here; checked after Load they would not show
  // what the nested Resize had built.
  host.onResize = [&] {
    calc.Resize();
    columnsAfterResize = calc.View().Columns();
    cursorShownAfterResize = host.cursorVisible;
  };
  calc.Load();
  EXPECT_EQ(columnsAfterResize, 22);
  EXPECT_FALSE(cursorShownAfterResize);
  EXPECT_EQ(calc.View().Columns(), 22);
  EXPECT_EQ(calc.View().Rows(), 13);
  calc.Resize();  // the notification when the window is shown
  EXPECT_EQ(calc.View().DebugWindow().TxtbWidth(), u"22");
}

TEST(CalcWindowTest, ClosingWhileMinimisedRestoresFirstAndEnds) {
  ScreenFixture f(22, 13);
  f.host.state = WindowState::Minimized;
  EXPECT_TRUE(f.calc.Unload());
  EXPECT_EQ(f.host.state, WindowState::Normal);
  EXPECT_TRUE(f.host.ended);
  EXPECT_TRUE(f.calc.Ended());
  // Nothing reaches the calculator afterwards.
  f.calc.KeyPress(u'a');
  f.calc.KeyDown(kKeyRight);
  EXPECT_EQ(f.calc.View().Locate(), 0);
}

}  // namespace
}  // namespace kalvoro
