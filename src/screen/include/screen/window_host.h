// What the calculator needs from the window it lives in. The core calls out only through these
// interfaces; the Qt window and the headless host implement them all, as WindowHost.
//
// Each concern is its own small interface, so a module of the core can be handed only the part
// it uses (the board draws on a CellCanvas, the cursor moves WindowOverlays) and a host can be
// assembled from parts. The core keeps what it set itself (the cursor block's visibility and
// place, Timer1's enabled flag, the title) and never asks the host back for it; what it reads
// from the host is only what the user or the system may change: sizes, place, window state and
// the input method.
//
// Re-entrancy. Two kinds of call may run the calculator again before they return:
//   - the outer geometry setters (SetOuterWidthTwips, SetOuterHeightTwips) may deliver a size
//     notification at once, that is Calculator::Resize runs inside the setter;
//   - YieldToPendingEvents runs whatever events are queued: timer ticks, keys, paints, a
//     further size notification, even a close that ends the program.
// The core calls the geometry setters only from frmCalc::LoadSettings, after the cell size is
// known, so the nested Resize can build a grid, and it reads the board's size afresh after
// every such call. It yields only at the start of frmCalc::Resize, and reads the client size
// and window state after the yield, never before. Once the program has ended, inside one of
// these calls or otherwise, the core makes no further call to the host. No other call here
// may call back into the calculator.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kalvoro {

// --- Drawing: the persistent client image, addressed in cells. ---

// The size of every cell in pixels, and where its glyph's top-left lies inside it.
struct CellGeometry {
  int width = 0;
  int height = 0;
  int textOffsetX = 0;
  int textOffsetY = 0;
  friend bool operator==(const CellGeometry&, const CellGeometry&) = default;
};

// A cell by column and row from the top-left cell (0, 0).
struct CellPosition {
  int column = 0;
  int row = 0;
  friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

// A block of cells at the top-left of the image.
struct GridSize {
  int columns = 0;
  int rows = 0;
  friend bool operator==(const GridSize&, const GridSize&) = default;
};

// The image the character screen is drawn into. It keeps what was drawn until drawn over; it
// starts black. Drawing is by cell, never by pixel, so a host may keep the image at any scale or
// size: cells beyond its image are simply not kept.
//
// The selection drawn over cells belongs with the overlays below, as the cursor block does.
// Any run or cell may be drawn alone. A host that keeps a record of what its image shows may
// skip what it already shows: the board hands it whole rows with their revisions, and it alone
// decides what of them to draw.
class CellCanvas {
 public:
  virtual ~CellCanvas() = default;

  // The geometry every later cell is drawn with. Told once, before the first cell is drawn.
  virtual void SetCellGeometry(const CellGeometry& geometry) = 0;
  // Draws a run of cells along a row, from `first` rightwards, one character code (a UTF-16
  // code unit) a cell. Each cell is black with its glyph in white at the text offset; a blank
  // and the line-end marker (13) show as a black cell.
  virtual void DrawCells(CellPosition first, std::span<const std::int16_t> codes) = 0;
  // Scrolls the picture of the cells in `grid` up by `rows` rows: the top rows go, and the
  // bottom `rows` rows still show what they showed until drawn again.
  virtual void MoveRowsUp(GridSize grid, int rows) = 0;
  // Makes the whole image black, beyond the grid too.
  virtual void ClearImage() = 0;

  // The board's revision (never 0) each row the host keeps is held at, from the top: the image
  // shows the row as the board's row of that revision, every cell the drawing of its code and
  // nothing else, so that handing the row over would change nothing; any other value for a
  // row it does not hold. A revision stands for one row's codes while the board that hands it
  // over lives, and one board draws on a canvas. What a host held ends whenever a cell of the
  // row may no longer show that drawing: the image cleared, resized or given a new cell
  // geometry, any other drawing over one of its cells (ink of a glyph in another cell
  // included), a cell whose own ink reaches above or left of it, a cell drawn by DrawCells, or
  // a move that did not carry whole rows. Held rows move with MoveRowsUp; each of the bottom
  // `rows` rows keeps its own. The values read on as rows are drawn, since drawing the rows
  // above may spoil a row below; the span holds until the next call other than DrawRow and
  // DrawCells. Rows beyond it are held by nothing, as every row is by a host that keeps no
  // record, which returns none, as this one does.
  virtual std::span<const std::uint64_t> HeldRowRevisions() const { return {}; }
  // Brings row `row` to `codes`, the board's row of `revision`, all its columns. A host with a
  // record draws only the cells it does not show already, and the cells after them that their
  // ink spoilt; a glyph whose ink leaves its cell only rightwards or downwards still counts as
  // its cell's drawing, as drawing the cells after it in order wipes that ink, as it does when
  // every cell is drawn. A host without one simply draws the row.
  virtual void DrawRow(int row, std::uint64_t /*revision*/, std::span<const std::int16_t> codes) {
    DrawCells({0, row}, codes);
  }
};

// --- Drawing: the elements above the image, never drawn into it. ---

// A line from (x1, y1) to (x2, y2) in client pixels, both ends included.
struct Segment {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  friend bool operator==(const Segment&, const Segment&) = default;
};

// Line1 runs down the grid's right edge, Line2 along its bottom edge.
struct BorderLines {
  Segment line1;
  Segment line2;
  friend bool operator==(const BorderLines&, const BorderLines&) = default;
};

// A rectangle in client pixels.
struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Line1, Line2 and Shape1, the cursor block. The lines show once placed. The block starts
// visible, 0 x 0 pixels at (0, 0); while visible it inverts the pixels under it, lines included.
// The selection's blocks invert the pixels under them too, beneath the cursor block, which
// inverts them again.
class WindowOverlays {
 public:
  virtual ~WindowOverlays() = default;

  virtual void SetBorderLines(const BorderLines& lines) = 0;
  virtual void SetCursorBlockSize(int width, int height) = 0;
  // The block's top-left in client pixels.
  virtual void MoveCursorBlock(int left, int top) = 0;
  virtual void SetCursorBlockVisible(bool visible) = 0;
  // The selected cells as blocks that do not overlap; none when nothing is selected. Called
  // only when the selection changes.
  virtual void SetSelectionBlocks(std::span<const PixelRect> blocks) = 0;
};

// --- The window itself: title, sizes, place and state. ---

enum class WindowState { Normal, Minimized, Maximized, FullScreen };

class WindowFrame {
 public:
  virtual ~WindowFrame() = default;

  virtual void SetTitle(const std::u16string& title) = 0;

  // The client area in pixels.
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;

  virtual WindowState GetWindowState() const = 0;
  virtual void SetWindowState(WindowState state) = 0;

  // The outer window's size and place in twips (1/1440 inch).
  virtual int OuterWidthTwips() const = 0;
  virtual int OuterHeightTwips() const = 0;
  virtual int LeftTwips() const = 0;
  virtual int TopTwips() const = 0;
  // Re-entrant: a change of size may run Calculator::Resize before the setter returns.
  virtual void SetOuterWidthTwips(int twips) = 0;
  virtual void SetOuterHeightTwips(int twips) = 0;
  // The frame is kept within the nearest screen, where a host has screens. Never re-entrant.
  virtual void SetLeftTwips(int twips) = 0;
  virtual void SetTopTwips(int twips) = 0;
};

// --- Timer1, the 700 ms blink: each tick is Calculator::TimerTick. ---

class BlinkTimer {
 public:
  virtual ~BlinkTimer() = default;

  // The timer starts enabled. Enabling a running timer leaves its countdown alone.
  virtual void SetTimerEnabled(bool enabled) = 0;
};

// --- Input. ---

// The input method's status. Any value a host reports passes through, named or not; only Off
// lets typed characters reach the calculator.
enum class InputMethodStatus : int {
  Composing = 1,  // composing or committing text
  Off = 2,        // switched off, or none composing
};

class InputMethod {
 public:
  virtual ~InputMethod() = default;

  virtual InputMethodStatus GetInputMethodStatus() const = 0;
};

// --- The program's life. ---

class WindowLifecycle {
 public:
  virtual ~WindowLifecycle() = default;

  // Re-entrant: runs the events already queued once before returning, any of which may reach
  // the calculator, a close that ends the program included.
  virtual void YieldToPendingEvents() = 0;
  // Ends the program at once; no further event reaches the calculator.
  virtual void EndProgram() = 0;
  // What the settings file holds has changed: the host calls the calculator's SaveSettingsNow
  // about a second later, once for any number of requests meanwhile. Never re-entrant.
  virtual void ScheduleSettingsSave() = 0;
};

// Everything a calculator's window is.
class WindowHost : public CellCanvas,
                   public WindowOverlays,
                   public WindowFrame,
                   public BlinkTimer,
                   public InputMethod,
                   public WindowLifecycle {};

}  // namespace kalvoro
