/*
 * Checks how typed text, scrolls and redraws pass from the board's cells to the window, with
 * fixtures whose host records the drawing calls. Cells are numbered row by row, so a cell's column
 * is its index modulo the column count and its row is the quotient. Drawing calls change the board
 * first and the window after it. A redraw then hands over the rows the window does not hold at
 * their present revisions. Tests that count on held rows set keepsDrawing before the first redraw,
 * and clear the recorded calls before the step they measure.
 */
#include "screen/board.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "screen/key_codes.h"
#include "support/screen_fixture.h"
#include "support/typing.h"

namespace kalvoro {
namespace {

// The grid has 22 * 13 = 286 cells, and the span holds one element more, a closing 0 at index 286
// that belongs to no row. The first marker is at cell 21, the next at 43.
TEST(BoardTest, AFreshBoardHasAMarkerAtEveryRowEnd) {
  ScreenFixture f(22, 13);
  const std::span<const std::int16_t> cells = f.calc.View().Cells();
  ASSERT_EQ(cells.size(), 287u);
  for (int i = 0; i < 286; ++i) {
    EXPECT_EQ(cells[i], i % 22 == 21 ? kLineEndMarker : kBlank) << i;
  }
  EXPECT_EQ(cells[286], 0);
}

TEST(BoardTest, TypedCharactersGoInAtTheCursorAndMoveIt) {
  BoardFixture f(5, 3);
  f.drawing.PrintText(u"abc");
  EXPECT_EQ(f.BoardRows(), (Rows{u"abc ¶", u"    ¶", u"    ¶"}));
  EXPECT_EQ(f.board.Locate(), 3);
  EXPECT_EQ(f.CursorCell(), 3);
}

// The letter e goes into cell 4, where the row's marker stood. With no marker there the line runs
// on, so f lands in cell 5 and the cursor ends on 6.
TEST(BoardTest, TypingInTheLastColumnJoinsTheRowToTheNext) {
  BoardFixture f(5, 3);
  f.drawing.PrintText(u"abcdef");
  EXPECT_EQ(f.BoardRows(), (Rows{u"abcde", u"f   ¶", u"    ¶"}));
  EXPECT_EQ(f.board.Locate(), 6);
}

// Cell 14 is 2 * 5 + 4, the last of the grid. The x is written before the scroll, so it moves up
// with its row and ends in cell 9, while the cursor goes to cell 10, the start of the new blank
// row.
TEST(BoardTest, TypingIntoTheLastCellScrollsAndKeepsTheCharacter) {
  BoardFixture f(5, 3);
  f.SetBoardRows({u"row0¶", u"row1¶", u"row2¶"});
  f.board.SetLocate(14);
  f.drawing.PutChar(u'x');
  EXPECT_EQ(f.BoardRows(), (Rows{u"row1¶", u"row2x", u"    ¶"}));
  EXPECT_EQ(f.board.Locate(), 10);
  EXPECT_EQ(f.CursorCell(), 10);
}

// With a single row, the row that scrolls off is the one just written, so the x is lost with it.
TEST(BoardTest, OnAOneRowGridTheLastCellAndNewLineClearTheRow) {
  BoardFixture f(5, 1);
  f.SetBoardRows({u"abcd¶"});
  f.board.SetLocate(4);
  f.drawing.PutChar(u'x');
  EXPECT_EQ(f.BoardRows(), (Rows{u"    ¶"}));
  EXPECT_EQ(f.board.Locate(), 0);

  // Here the cursor is in the middle of the row, not on its last cell. There is no row below to
  // move to, so NewLine must scroll all the same.
  f.SetBoardRows({u"abcd¶"});
  f.board.SetLocate(2);
  f.drawing.NewLine();
  EXPECT_EQ(f.BoardRows(), (Rows{u"    ¶"}));
  EXPECT_EQ(f.board.Locate(), 0);
}

TEST(BoardTest, NewLineMovesToTheNextRowWithoutWritingAMarker) {
  BoardFixture f(6, 10);
  // The z replaces the marker in cell 23, the last column of row 3. A NewLine that wrote a marker
  // there would cut the line in two, which the comparison with the earlier cells would show.
  f.board.SetCell(3 * 6 + 5, u'z');  // row 3 continues on row 4
  f.board.SetLocate(3 * 6 + 2);
  const std::vector<std::int16_t> before = CellCodes(f.board.Cells());
  f.drawing.NewLine();
  EXPECT_EQ(f.board.Locate(), 4 * 6);
  EXPECT_EQ(f.CursorCell(), 4 * 6);
  EXPECT_EQ(CellCodes(f.board.Cells()), before);
}

// From cell 4, abcd fills cells 4 to 7 and scrolls up, then efgh does the same and pushes abcd off
// the top. The letters i and j go into cells 4 and 5, which leaves the cursor on 6. Empty text
// moves nothing.
TEST(BoardTest, PrintTextWrapsAndScrollsAsOftenAsNeeded) {
  BoardFixture f(4, 2);
  f.drawing.PrintText(u"");
  EXPECT_EQ(f.board.Locate(), 0);
  f.board.SetLocate(4);  // the last row
  f.drawing.PrintText(u"abcdefghij");
  // Each full last row scrolls up; the text stays in order across the rows.
  EXPECT_EQ(f.BoardRows(), (Rows{u"efgh", u"ij ¶"}));
  EXPECT_EQ(f.board.Locate(), 6);
}

// Other tests rely on the height of 14: the cursor block of row 2 is at 2 * 14 = 28, and a window
// 3 * 14 high has room for three rows.
TEST(BoardTest, CellsAre8By14WithTheGlyphOneBelowTheTop) {
  ScreenFixture f(22, 13);
  EXPECT_EQ(f.host.cellGeometry, (CellGeometry{8, 14, 0, 1}));
}

// With 22 columns, cell 23 is column 1 of row 1, while 21 and 20 are the last two columns of row
// 0.
TEST(BoardTest, DrawCellDrawsItsCodeAtItsColumnAndRow) {
  BoardFixture f(22, 13);
  f.board.SetCell(23, u'q');
  f.host.ForgetDrawing();
  f.drawing.DrawCell(23);
  f.drawing.DrawCell(21);  // a marker goes as it is; the window shows it blank
  f.drawing.DrawCell(20);
  EXPECT_EQ(f.host.drawnCells, (std::vector<DrawnCell>{{1, 1, u'q'}, {21, 0, 13}, {20, 0, 32}}));
}

TEST(BoardTest, RedrawBoardDrawsEveryCellOnceInOrder) {
  BoardFixture f(5, 3);
  f.SetBoardRows({u"ab  ¶", u"cdefg", u"h   ¶"});
  f.host.ForgetDrawing();
  f.drawing.RedrawBoard();
  std::vector<DrawnCell> expected;
  for (int i = 0; i < 15; ++i)
    expected.push_back({i % 5, i / 5, f.board.Cell(i)});
  EXPECT_EQ(f.host.drawnCells, expected);
}

// The host is not told to keep its drawing here, so all three rows are drawn again even though two
// of them only moved. The cursor block ends at 0,28, the first column of the bottom row.
TEST(BoardTest, ScrollingMovesTheRowsUpAndThenRedrawsEveryCell) {
  BoardFixture f(5, 3);
  f.SetBoardRows({u"row0¶", u"row1¶", u"row2¶"});
  f.host.calls.clear();
  f.drawing.ScrollUp();
  EXPECT_EQ(f.host.calls,
            (std::vector<std::string>{"MoveRowsUp 5x3 by 1", "DrawCells 0,0 x5", "DrawCells 0,1 x5",
                                      "DrawCells 0,2 x5", "MoveCursorBlock 0,28"}));
  EXPECT_EQ(f.BoardRows(), (Rows{u"row1¶", u"row2¶", u"    ¶"}));
}

// PutChar writes the label for the cell it draws, before the cursor moves on, so the label reads 5
// while the cursor is on 6. A redraw writes the label once for each of the 286 cells, with the
// cursor's index every time.
TEST(BoardTest, TheLabelShowsTheCursorIndexNotTheDrawnCell) {
  BoardFixture f(22, 13);
  f.board.SetLocate(5);
  f.drawing.PutChar(u'a');
  EXPECT_EQ(f.debugWindow.LabLocate(), u"5");
  EXPECT_EQ(f.board.Locate(), 6);
  const int changes = f.debugHost.changes;
  f.drawing.RedrawBoard();
  EXPECT_EQ(f.debugWindow.LabLocate(), u"6");
  EXPECT_EQ(f.debugHost.changes - changes, 286);
}

// Cell 30 is 22 + 8, so column 8 of row 1.
TEST(BoardTest, TypingACharacterDrawsOnlyItsCell) {
  BoardFixture f(22, 13);
  f.board.SetLocate(30);
  f.host.ForgetDrawing();
  f.drawing.PutChar(u'7');
  EXPECT_EQ(f.host.drawnCells, (std::vector<DrawnCell>{{8, 1, u'7'}}));
}

// Blanks put as one run leave what as many PutChar calls leave: cells, cursor, label, writes
// and the window's drawing, within a row, into its last column, and on into a scroll.
TEST(BoardTest, PutBlanksIsPutCharOnceABlank) {
  struct Case {
    int start;
    int count;
  };
  // On 15 cells, 0 + 4 and 6 + 2 stay inside a row, 5 + 5 fills row 1 to its last column, and 7 +
  // 5 crosses from row 1 into row 2. 12 + 3 reaches cell 14 and so scrolls, and 3 + 0 must change
  // nothing.
  for (const Case c : {Case{0, 4}, Case{6, 2}, Case{5, 5}, Case{7, 5}, Case{12, 3}, Case{3, 0}}) {
    SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.count));
    BoardFixture run(5, 3);
    BoardFixture each(5, 3);
    for (BoardFixture* f : {&run, &each}) {
      // A host that keeps no rows would be handed the whole board by each redraw, and the final
      // comparison could not tell the two fixtures apart.
      f->host.keepsDrawing = true;
      f->SetBoardRows({u"abcde", u"fghij", u"klmn¶"});
      f->drawing.RedrawBoard();
      f->board.SetLocate(c.start);
      f->host.ForgetDrawing();
    }
    run.drawing.PutBlanks(c.count);
    for (int i = 0; i < c.count; ++i)
      each.drawing.PutChar(kBlank);
    EXPECT_EQ(run.BoardRows(), each.BoardRows());
    EXPECT_EQ(run.board.Locate(), each.board.Locate());
    EXPECT_EQ(run.CursorCell(), each.CursorCell());
    EXPECT_EQ(run.debugWindow.LabLocate(), each.debugWindow.LabLocate());
    EXPECT_EQ(run.debugHost.changes, each.debugHost.changes);
    // The same cells drawn, and the next redraw has the same left to draw.
    EXPECT_EQ(run.host.drawnCells, each.host.drawnCells);
    // Only the redraw that follows is compared, so a row revision moved by one fixture and not by
    // the other shows up as an extra or a lacking row.
    run.host.calls.clear();
    each.host.calls.clear();
    run.drawing.RedrawBoard();
    each.drawing.RedrawBoard();
    EXPECT_EQ(run.host.DrawingCalls(), each.host.DrawingCalls());
  }
}

// The label's writes do not depend on drawing: a redraw that hands over no row still writes it 22
// * 13 = 286 times.
TEST(BoardTest, TheLabelIsWrittenOnceACellWhenNoRowNeedsDrawing) {
  BoardFixture f(22, 13);
  f.host.keepsDrawing = true;
  f.drawing.RedrawBoard();
  f.host.calls.clear();
  const int changes = f.debugHost.changes;
  f.drawing.RedrawBoard();
  EXPECT_EQ(f.host.DrawingCalls(), std::vector<std::string>{});
  EXPECT_EQ(f.debugHost.changes - changes, 286);
}

// On a window that holds rows at their revisions, a redraw hands over only the rows it does not
// hold: the rows that changed, and every row once the window's drawing is new. What of a row
// to draw is the window's to decide.
TEST(BoardTest, ARedrawHandsOverOnlyWhatChanged) {
  struct Case {
    const char* name;
    Rows rows;  // drawn, then changed by `change`
    std::function<void(BoardFixture&)> change;
    std::vector<std::string> drawing;
  };
  const Rows four = {u"row0¶", u"row1¶", u"row2¶", u"row3¶"};
  const std::vector<std::string> everyRow = {"DrawRow 0", "DrawRow 1", "DrawRow 2", "DrawRow 3"};
  const std::vector<Case> cases = {
      {"nothing changed", four, [](BoardFixture& f) { f.drawing.RedrawBoard(); }, {}},
      {"a cell written the same",
       four,
       [](BoardFixture& f) {
         // Cell 6 is column 1 of row 1 and holds an o already, so the row keeps its revision and
         // the window still holds it.
         f.board.SetCell(6, u'o');
         f.drawing.RedrawBoard();
       },
       {}},
      {"a cell changed",
       four,
       [](BoardFixture& f) {
         f.board.SetCell(6, u'x');
         f.drawing.RedrawBoard();
       },
       {"DrawRow 1"}},
      {"a typed character: its cell at once, its row at the next redraw",
       four,
       [](BoardFixture& f) {
         // Cell 11 is column 1 of row 2. Drawing the single cell does not make the window hold the
         // row at its new revision, so the redraw hands over the whole row as well.
         f.board.SetLocate(11);
         f.drawing.PutChar(u'z');
         f.drawing.RedrawBoard();
       },
       {"DrawCells 1,2 x1", "DrawRow 2"}},
      {"a scroll: the moved rows are held, the bottom one is new",
       four,
       [](BoardFixture& f) { f.drawing.ScrollUp(); },
       {"MoveRowsUp 5x4 by 1", "DrawRow 3"}},
      {"a scroll of rows that are all blank",
       {u"    ¶", u"    ¶", u"    ¶", u"    ¶"},
       [](BoardFixture& f) { f.drawing.ScrollUp(); },
       {"MoveRowsUp 5x4 by 1", "DrawRow 3"}},
      {"typing into the last cell scrolls the typed row up",
       four,
       [](BoardFixture& f) {
         // Cell 19 is the last one, 3 * 5 + 4. The x gets no DrawCells call of its own: its row
         // has a new revision, so the scroll's redraw hands it over as row 2, beside the new blank
         // row 3.
         f.board.SetLocate(19);
         f.drawing.PutChar(u'x');
       },
       {"MoveRowsUp 5x4 by 1", "DrawRow 2", "DrawRow 3"}},
      {"a blank opened on a line across two rows",
       {u"abcde", u"fg  ¶", u"row1¶", u"row2¶"},
       [](BoardFixture& f) {
         // The d and e move right, e into row 1, giving "abc d" and "efg ¶", so both rows change.
         ASSERT_TRUE(f.board.OpenBlankAt(3));
         f.drawing.RedrawBoard();
       },
       {"DrawRow 0", "DrawRow 1"}},
      {"a cell closed up on the second row of a line",
       {u"abcde", u"fg  ¶", u"row1¶", u"row2¶"},
       [](BoardFixture& f) {
         // Closing up at cell 5 takes out the f and pulls the g back within row 1. Row 0 lies
         // before the index and is not touched.
         ASSERT_TRUE(f.board.CloseUpAt(5));
         f.drawing.RedrawBoard();
       },
       {"DrawRow 1"}},
      {"a cleared board: the rows that were not blank",
       {u"a   ¶", u"    ¶", u"b   ¶", u"    ¶"},
       [](BoardFixture& f) {
         // Rows 1 and 3 are blank before the clear, so none of their cells change and they keep
         // their revisions.
         f.drawing.ClearBoard();
         f.drawing.RedrawBoard();
       },
       {"DrawRow 0", "DrawRow 2"}},
      {"a new grid of the same size and cells: rows of new revisions",
       {u"    ¶", u"    ¶", u"    ¶", u"    ¶"},
       [](BoardFixture& f) {
         // Allocate gives each row a new revision even when the cells come out the same, so
         // nothing drawn for the old grid counts as held.
         f.board.Allocate(5, 4);
         f.drawing.RedrawBoard();
       },
       everyRow},
      {"a new grid of another size",
       four,
       [](BoardFixture& f) {
         f.board.Allocate(5, 2);
         f.drawing.RedrawBoard();
       },
       {"DrawRow 0", "DrawRow 1"}},
      {"the window's drawing changed", four,
       [](BoardFixture& f) {
         f.host.ForgetHeldRows();
         f.drawing.RedrawBoard();
       },
       everyRow},
      {"the window's drawing changed, then a scroll",
       four,
       [](BoardFixture& f) {
         // The revisions of the moved rows are unchanged, but the window held none of them before
         // the move, so moving the image spares no drawing.
         f.host.ForgetHeldRows();
         f.drawing.ScrollUp();
       },
       {"MoveRowsUp 5x4 by 1", "DrawRow 0", "DrawRow 1", "DrawRow 2", "DrawRow 3"}},
      {"one row's drawing changed: that row alone",
       four,
       [](BoardFixture& f) {
         f.host.ForgetRow(2);
         f.drawing.RedrawBoard();
       },
       {"DrawRow 2"}},
      {"a row changed under a row whose drawing changed",
       four,
       [](BoardFixture& f) {
         f.host.ForgetRow(0);
         f.board.SetCell(7, u'x');
         f.drawing.RedrawBoard();
       },
       {"DrawRow 0", "DrawRow 1"}},
      {"the image cleared", four,
       [](BoardFixture& f) {
         f.host.ClearImage();
         f.drawing.RedrawBoard();
       },
       everyRow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardFixture f(5, 4);
    // This must be set before the first redraw, which leaves the window holding all four rows.
    // Whatever is recorded after the calls are cleared then comes from the change alone.
    f.host.keepsDrawing = true;
    f.SetBoardRows(c.rows);
    f.drawing.RedrawBoard();
    f.host.calls.clear();
    c.change(f);
    // DrawingCalls leaves out the cursor block's moves, which the plain list of calls contains, so
    // the tables name only moved and drawn rows or cells.
    EXPECT_EQ(f.host.DrawingCalls(), c.drawing);
    // And once drawn, nothing is left to draw.
    f.host.calls.clear();
    f.drawing.RedrawBoard();
    EXPECT_EQ(f.host.DrawingCalls(), std::vector<std::string>{});
  }
}

// Drawing a row may spoil cells of rows the window draws later (a glyph's ink beyond its cell):
// a redraw asks whether each row is held when it comes to it, so a row spoilt below is handed
// in the same redraw, and one spoilt above or itself at the next.
TEST(BoardTest, ARowSpoiltWhileDrawnIsHandedAgain) {
  struct Case {
    const char* name;
    int spoilt;  // the row the drawing of row 1 spoils
    std::vector<std::string> drawing;
    std::vector<std::string> next;
  };
  const std::vector<Case> cases = {
      {"its own row: again next time", 1, {"DrawRow 1"}, {"DrawRow 1"}},
      {"the row below, reached later in the same redraw", 2, {"DrawRow 1", "DrawRow 2"}, {}},
      {"the row above, already passed: handed next time", 0, {"DrawRow 1"}, {"DrawRow 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardFixture f(5, 4);
    f.host.keepsDrawing = true;
    f.SetBoardRows({u"row0¶", u"row1¶", u"row2¶", u"row3¶"});
    f.drawing.RedrawBoard();
    f.host.calls.clear();
    f.board.SetCell(6, u'x');
    // The hook runs while the redraw is still going down the rows. Forgetting row 2 from row 1 is
    // therefore noticed in the same pass, while row 0 has been passed and has to wait.
    f.host.onDrawRow = [&f, &c](int row) {
      if (row == 1) f.host.ForgetRow(c.spoilt);
    };
    f.drawing.RedrawBoard();
    // Unhooked so that the second redraw shows only what the first one left over.
    f.host.onDrawRow = nullptr;
    EXPECT_EQ(f.host.DrawingCalls(), c.drawing);
    f.host.calls.clear();
    f.drawing.RedrawBoard();
    EXPECT_EQ(f.host.DrawingCalls(), c.next);
  }
}

// The same through the keys of a whole calculator, whose Load has drawn every row.
TEST(BoardTest, EditingKeysHandOverOnlyTheRowsTheyChanged) {
  struct Case {
    const char* name;
    std::function<void(Calculator&)> before;  // typed, then drawn by a Backspace
    std::function<void(Calculator&)> key;
    std::vector<std::string> drawing;
  };
  // The cases hold this helper by reference, so it has to be declared before them and outlive
  // them.
  const auto left = [](Calculator& calc, int times) {
    for (int i = 0; i < times; ++i)
      calc.KeyDown(kKeyLeft);
  };
  const std::vector<Case> cases = {
      {"Backspace pulling a line back across two rows",
       [&left](Calculator& calc) {
         // The Backspace takes out the i and leaves the cursor on cell 8. Four steps left put it
         // on cell 4, so the key under test removes the d in cell 3 and pulls the e up from cell 4
         // and the f from row 1.
         Type(calc, u"abcdefghi\b");
         left(calc, 4);
       },
       [](Calculator& calc) { Type(calc, u"\b"); },
       {"DrawRow 0", "DrawRow 1"}},
      {"Backspace on the second row of a line",
       [](Calculator& calc) { Type(calc, u"abcdefghi\b"); },
       [](Calculator& calc) { Type(calc, u"\b"); },
       {"DrawRow 1"}},
      {"Insert on the second row of a line",
       [&left](Calculator& calc) {
         // Leaves abcdef with the cursor on cell 5, the first of row 1, so the blank opened there
         // moves only the f.
         Type(calc, u"abcdefg\b");
         left(calc, 1);
       },
       [](Calculator& calc) { calc.KeyDown(kKeyInsert); },
       {"DrawRow 1"}},
      {"Delete on the first row of a line",
       [&left](Calculator& calc) {
         // Leaves abcdef with the cursor on cell 2. Delete removes the c, and the f comes up from
         // row 1 into cell 4, so both rows change.
         Type(calc, u"abcdefg\b");
         left(calc, 4);
       },
       [](Calculator& calc) { calc.KeyDown(kKeyDelete); },
       {"DrawRow 0", "DrawRow 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenFixture f(5, 4);
    f.host.keepsDrawing = true;
    f.calc.Load();
    c.before(f.calc);
    f.host.calls.clear();
    c.key(f.calc);
    EXPECT_EQ(f.host.DrawingCalls(), c.drawing);
  }
}

TEST(BoardTest, ClsAndANewWindowSizeRedrawEveryRow) {
  ScreenFixture f(5, 4);
  f.host.keepsDrawing = true;
  f.calc.Load();
  // cls clears the image; the next redraw cannot rely on anything drawn before it.
  Type(f.calc, u"cls\r");
  f.host.calls.clear();
  // The 7 draws its own cell at once. The Backspace then redraws the board, and since cls left no
  // row held, all four are handed over.
  Type(f.calc, u"7\b");
  EXPECT_EQ(f.host.DrawingCalls(),
            (std::vector<std::string>{"DrawCells 0,0 x1", "DrawRow 0", "DrawRow 1", "DrawRow 2",
                                      "DrawRow 3"}));
  f.host.calls.clear();
  // Three rows of 14 fit now, so Resize lays out a grid of 5 by 3, and each of its rows is drawn.
  f.host.clientHeight = 3 * 14;
  f.calc.Resize();
  EXPECT_EQ(f.host.DrawingCalls(),
            (std::vector<std::string>{"DrawRow 0", "DrawRow 1", "DrawRow 2"}));
}

}  // namespace
}  // namespace kalvoro
