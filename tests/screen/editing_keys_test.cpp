#include "screen/editing_keys.h"

#include <gtest/gtest.h>

#include "support/screen_fixture.h"

namespace kalvoro {
namespace {

struct ArrowCase {
  std::int16_t key;
  int from;
  int to;  // == from: refused
};

class ArrowKeys : public ::testing::TestWithParam<ArrowCase> {};

// On a grid of 22 x 13 cells (N = 286).
TEST_P(ArrowKeys, MoveOrAreRefusedWithoutSideEffects) {
  const ArrowCase& c = GetParam();
  ScreenFixture f(22, 13);
  f.PresetBoard().SetLocate(c.from);
  f.PresetBoard().SetResultShown(true);
  f.calc.TimerTick();  // while a result shows, the blink hides the block
  f.calc.KeyDown(c.key);
  EXPECT_EQ(f.calc.View().Locate(), c.to);
  const bool moved = c.to != c.from;
  EXPECT_EQ(f.host.cursorVisible, moved);
  EXPECT_EQ(f.calc.View().ResultShown(), moved ? 0 : -1);
  if (moved) {
    EXPECT_EQ(f.CursorCell(), c.to);
  }
}

INSTANTIATE_TEST_SUITE_P(Grid, ArrowKeys,
                         ::testing::Values(ArrowCase{kKeyRight, 285, 285},
                                           ArrowCase{kKeyLeft, 0, 0}, ArrowCase{kKeyUp, 21, 21},
                                           ArrowCase{kKeyDown, 264, 264},
                                           ArrowCase{kKeyDown, 285, 285},
                                           ArrowCase{kKeyRight, 21, 22},
                                           ArrowCase{kKeyLeft, 22, 21}, ArrowCase{kKeyDown, 5, 27},
                                           ArrowCase{kKeyUp, 27, 5}, ArrowCase{kKeyDown, 263, 285},
                                           ArrowCase{kKeyUp, 22, 0}));

TEST(ArrowKeysTest, UpAndDownNeverMoveOnAOneRowGrid) {
  ScreenFixture f(22, 1);
  for (int i = 0; i < 4; ++i)
    f.calc.KeyDown(kKeyRight);
  f.calc.KeyDown(kKeyUp);
  f.calc.KeyDown(kKeyDown);
  EXPECT_EQ(f.calc.View().Locate(), 4);
}

TEST(ArrowKeysTest, OtherKeysAreIgnoredAndArrowsRedrawNothing) {
  ScreenFixture f(22, 13);
  f.host.ForgetDrawing();
  f.calc.KeyDown(65);
  f.calc.KeyDown(kKeyRight);
  EXPECT_TRUE(f.host.drawnCells.empty());
  EXPECT_EQ(f.calc.View().Locate(), 1);
}

struct EditCase {
  std::int16_t key;
  Rows before;
  int locate;
  Rows after;
  bool redrawn;
};

class LineEditing : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditing, ShiftsTheLineUpToItsMarker) {
  const EditCase& c = GetParam();
  ScreenFixture f(5, 3);
  f.SetBoardRows(c.before);
  f.PresetBoard().SetLocate(c.locate);
  f.PresetBoard().SetResultShown(true);
  f.calc.TimerTick();  // while a result shows, the blink hides the block
  f.host.ForgetDrawing();
  f.calc.KeyDown(c.key);
  EXPECT_EQ(f.BoardRows(), c.after);
  EXPECT_EQ(f.host.drawnCells.size(), c.redrawn ? 15u : 0u);
  // The cursor and the result flag stay as they were.
  EXPECT_EQ(f.calc.View().Locate(), c.locate);
  EXPECT_EQ(f.calc.View().ResultShown(), -1);
  EXPECT_FALSE(f.host.cursorVisible);
}

INSTANTIATE_TEST_SUITE_P(
    InsertAndDelete, LineEditing,
    ::testing::Values(
        // Insert opens a blank at the cursor.
        EditCase{
            kKeyInsert, {u"abc ¶", u"    ¶", u"    ¶"}, 1, {u"a bc¶", u"    ¶", u"    ¶"}, true},
        // Delete closes up, blanking the cell before the marker.
        EditCase{
            kKeyDelete, {u"abc ¶", u"    ¶", u"    ¶"}, 1, {u"ac  ¶", u"    ¶", u"    ¶"}, true},
        // A full line has no room: Insert changes and redraws nothing.
        EditCase{
            kKeyInsert, {u"abcd¶", u"    ¶", u"    ¶"}, 1, {u"abcd¶", u"    ¶", u"    ¶"}, false},
        // On a marker both keys do nothing.
        EditCase{
            kKeyInsert, {u"abc ¶", u"    ¶", u"    ¶"}, 4, {u"abc ¶", u"    ¶", u"    ¶"}, false},
        EditCase{
            kKeyDelete, {u"abc ¶", u"    ¶", u"    ¶"}, 4, {u"abc ¶", u"    ¶", u"    ¶"}, false},
        // Delete on the last cell before the marker blanks it.
        EditCase{
            kKeyDelete, {u"abcd¶", u"    ¶", u"    ¶"}, 3, {u"abc ¶", u"    ¶", u"    ¶"}, true},
        // A line that wraps: both keys work across the row end.
        EditCase{
            kKeyDelete, {u"abcde", u"fg  ¶", u"    ¶"}, 0, {u"bcdef", u"g   ¶", u"    ¶"}, true},
        EditCase{
            kKeyInsert, {u"abcde", u"fg  ¶", u"    ¶"}, 3, {u"abc d", u"efg ¶", u"    ¶"}, true},
        // A blank at the cursor just before the marker: Insert keeps it a blank.
        EditCase{
            kKeyInsert, {u"abc ¶", u"    ¶", u"    ¶"}, 3, {u"abc ¶", u"    ¶", u"    ¶"}, true}));

}  // namespace
}  // namespace kalvoro
