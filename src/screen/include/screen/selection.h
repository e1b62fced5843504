// Text in and out of the screen: which cells a mouse gesture selects (cells in reading order,
// words, logical lines), the text a selection copies, the blocks that show it, and the keys a
// pasted text becomes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/board_grid.h"
#include "screen/window_host.h"

namespace kalvoro {

// Cells `first` to `last` in reading order, both included; first <= last.
struct CellRange {
  int first = 0;
  int last = 0;
  friend bool operator==(const CellRange&, const CellRange&) = default;
};

// What a press selects: cells from edge to edge (one click), words (two), logical lines (three).
enum class SelectionUnit { Cell, Word, Line };

// A point in client pixels.
struct ClientPoint {
  int x = 0;
  int y = 0;
};

// Whether a code belongs to a word: letters (ASCII, Latin-1, full-width Latin), digits
// (ASCII, full-width), "." and "&".
[[nodiscard]] bool IsWordCharacter(std::int16_t code);

// The word around a cell: a run of word characters, with a "+" or "-" that stands between an
// "E" (or "e") of the run and a further word character, so "1E+15" is one word. A cell that is
// no part of a word is a range of its own.
[[nodiscard]] CellRange WordAt(const Board& board, int index);
// The logical line a cell belongs to: whole rows from the one after a row that ends in the
// line-end marker to the next row that does, as the statement reader reads it.
[[nodiscard]] CellRange LogicalLineAt(const Board& board, int index);
[[nodiscard]] CellRange WholeScreen(const Board& board);
// The range clamped onto the grid, first and last in order.
[[nodiscard]] CellRange OnGrid(const Board& board, CellRange range);

// The cell under a client point; points off the grid count as the nearest cell on it.
[[nodiscard]] int CellAt(const Board& board, ClientPoint point);
// What a press at `anchor` dragged to `point` selects. By cells, the cells between the cell
// edges nearest to the two points, nothing while both are nearest the same edge; by words or
// lines, every word or logical line from the one under the anchor to the one under the point.
[[nodiscard]] std::optional<CellRange> DraggedRange(const Board& board, SelectionUnit unit,
                                                    ClientPoint anchor, ClientPoint point);

// The text a range copies: its cells' characters, with "\n" where a row ends in the line-end
// marker (none inside a wrapped logical line), blanks removed before each "\n" and at the end,
// and markers and control codes left out. A lone surrogate half becomes U+FFFD.
[[nodiscard]] std::u16string SelectedText(const Board& board, CellRange range);

// The blocks of client pixels a range covers, at most three: the first row's part, the whole
// rows between, the last row's part.
[[nodiscard]] std::vector<PixelRect> SelectionBlocks(const Board& board, CellRange range);

// The key-press codes a pasted text becomes: CR LF, LF and CR are Enter, other control
// characters and characters beyond the Basic Multilingual Plane are dropped, the rest are their
// own UTF-16 codes.
[[nodiscard]] std::vector<std::int16_t> PastedKeys(std::u16string_view text);

}  // namespace kalvoro
