/*
 * Turns points on the grid into ranges of cells, and such ranges into text and pixel rectangles;
 * it also turns pasted text into key codes. Cells are numbered row by row from 0, and a range
 * includes both its first and its last cell. DraggedRange finds an edge or a cell for each of two
 * points and, for words and lines, widens the cells to whole units. SelectedText and
 * SelectionBlocks first pass their range through OnGrid, so the ends may come reversed or off the
 * grid.
 */
#include "screen/selection.h"

#include <algorithm>

#include "screen/key_codes.h"
#include "state/utf8.h"

namespace kalvoro {
namespace {

bool IsExponentLetter(std::int16_t code) {
  return code == u'E' || code == u'e';
}

// Whether the cell belongs to the word of the cells around it.
bool InWord(const Board& board, int index) {
  const std::int16_t code = board.Cell(index);
  if (IsWordCharacter(code)) return true;
  // A sign belongs to a word only after an exponent letter: 1e+5 is one word, while in 12+5 the
  // sign splits two.
  if (code != u'+' && code != u'-') return false;
  // Must come before the neighbours are read: a sign in the first or last cell lacks one of them.
  if (index == 0 || index + 1 >= board.CellCount()) return false;
  return IsExponentLetter(board.Cell(index - 1)) && IsWordCharacter(board.Cell(index + 1));
}

bool EndsLine(const Board& board, int row) {
  return board.Cell(row * board.Columns() + board.Columns() - 1) == kLineEndMarker;
}

void TrimBlanks(std::u16string& text) {
  while (!text.empty() && text.back() == u' ')
    text.pop_back();
}

// A cell size of 0 (before Load) is taken as one pixel, so nothing divides by it.
int CellWidthOf(const Board& board) {
  return std::max(1, board.CellWidth());
}
int CellHeightOf(const Board& board) {
  return std::max(1, board.CellHeight());
}

// The edge between two cells, in reading order, nearest to a point: 0 before the first cell,
// the cell count after the last. Above the grid is its start, below it its end.
int EdgeAt(const Board& board, ClientPoint point) {
  const int width = CellWidthOf(board);
  const int height = CellHeightOf(board);
  // Tested before the division, which rounds toward zero and would put a point just above the grid
  // in row 0.
  if (point.y < 0) return 0;
  const int row = point.y / height;
  if (row >= board.Rows()) return board.CellCount();
  // Half a cell is added to round to the nearer edge: with cells 10 wide, x = 14 gives edge 1 and
  // x = 15 gives edge 2. The edge after the last column has the same number as the one that starts
  // the next row.
  const int column = point.x < 0 ? 0 : std::min((point.x + width / 2) / width, board.Columns());
  return row * board.Columns() + column;
}

CellRange UnitAt(const Board& board, SelectionUnit unit, int index) {
  switch (unit) {
    case SelectionUnit::Word:
      return WordAt(board, index);
    case SelectionUnit::Line:
      return LogicalLineAt(board, index);
    case SelectionUnit::Cell:
      break;
  }
  return {index, index};
}

}  // namespace

bool IsWordCharacter(std::int16_t code) {
  // Cell codes are signed, so full-width characters arrive negative; without the cast the ranges
  // from 0xFF10 up would not match.
  const auto c = static_cast<char16_t>(code);
  if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
    return true;
  }
  if (c == u'.' || c == u'&') return true;
  if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) return true;  // Latin-1 letters
  return (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) ||
         (c >= 0xFF41 && c <= 0xFF5A);  // full-width digits and letters
}

CellRange WordAt(const Board& board, int index) {
  if (!InWord(board, index)) return {index, index};
  int first = index;
  // Neighbours go by index alone, so a word runs on across the end of a row unless a line end
  // marker stands there.
  while (first > 0 && InWord(board, first - 1))
    --first;
  int last = index;
  while (last + 1 < board.CellCount() && InWord(board, last + 1))
    ++last;
  return {first, last};
}

// Joins the rows of one wrapped line. With a marker at the end of row 1 only, an index in row 0 or
// 1 gives rows 0 to 1, and one in row 2 starts at row 2.
CellRange LogicalLineAt(const Board& board, int index) {
  const int columns = board.Columns();
  int firstRow = index / columns;
  while (firstRow > 0 && !EndsLine(board, firstRow - 1))
    --firstRow;
  int lastRow = index / columns;
  while (lastRow + 1 < board.Rows() && !EndsLine(board, lastRow))
    ++lastRow;
  return {firstRow * columns, lastRow * columns + columns - 1};
}

CellRange WholeScreen(const Board& board) {
  return {0, board.CellCount() - 1};
}

// Clamps both ends, then orders them: on 10 cells, {12, -3} becomes {0, 9}. The board must have at
// least one cell, or the clamp's bounds would cross.
CellRange OnGrid(const Board& board, CellRange range) {
  const int last = board.CellCount() - 1;
  const int a = std::clamp(range.first, 0, last);
  const int b = std::clamp(range.last, 0, last);
  return {std::min(a, b), std::max(a, b)};
}

int CellAt(const Board& board, ClientPoint point) {
  const int column = std::clamp(point.x / CellWidthOf(board), 0, board.Columns() - 1);
  const int row = std::clamp(point.y / CellHeightOf(board), 0, board.Rows() - 1);
  return row * board.Columns() + column;
}

std::optional<CellRange> DraggedRange(const Board& board, SelectionUnit unit, ClientPoint anchor,
                                      ClientPoint point) {
  if (unit == SelectionUnit::Cell) {
    const int from = EdgeAt(board, anchor);
    const int to = EdgeAt(board, point);
    // Both points round to the same edge, so no cell lies between them and nothing is selected.
    if (from == to) return std::nullopt;
    // The later edge lies after the last cell, hence the minus one: edges 0 and 2 select cells 0
    // and 1.
    return CellRange{std::min(from, to), std::max(from, to) - 1};
  }
  const CellRange a = UnitAt(board, unit, CellAt(board, anchor));
  const CellRange b = UnitAt(board, unit, CellAt(board, point));
  // Spanning both units keeps the anchor's word or line whole whichever way the drag goes.
  return CellRange{std::min(a.first, b.first), std::max(a.last, b.last)};
}

std::u16string SelectedText(const Board& board, CellRange range) {
  range = OnGrid(board, range);
  const int columns = board.Columns();
  const int lastRow = range.last / columns;
  std::u16string text;
  for (int row = range.first / columns; row <= lastRow; ++row) {
    const int from = std::max(range.first, row * columns);
    const int to = std::min(range.last, row * columns + columns - 1);
    for (int i = from; i <= to; ++i) {
      const auto unit = static_cast<char16_t>(board.Cell(i));
      if (!IsControlCode(unit)) text.push_back(unit);  // the marker is a control code too
    }
    // Only a marked row gets a line break; a wrapped row runs straight into the next and keeps its
    // blanks.
    if (row < lastRow && EndsLine(board, row)) {
      TrimBlanks(text);
      text.push_back(u'\n');
    }
  }
  TrimBlanks(text);
  // Only whole surrogate pairs are characters; a half on its own would make the text invalid.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Steps over the second half, which would otherwise be taken for a lone one and replaced.
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      text[i] = u'\uFFFD';
    }
  }
  return text;
}

std::vector<PixelRect> SelectionBlocks(const Board& board, CellRange range) {
  range = OnGrid(board, range);
  const int columns = board.Columns();
  const int width = board.CellWidth();
  const int height = board.CellHeight();
  const int firstRow = range.first / columns;
  const int firstColumn = range.first % columns;
  const int lastRow = range.last / columns;
  const int lastColumn = range.last % columns;
  const auto block = [&](int row, int column, int rows, int count) {
    return PixelRect{column * width, row * height, count * width, rows * height};
  };
  if (firstRow == lastRow) return {block(firstRow, firstColumn, 1, lastColumn - firstColumn + 1)};

  // Up to three blocks that do not overlap: with 10 columns, cells 5 to 24 give the end of row 0,
  // the whole of row 1 and the start of row 2. Cells 5 to 14 leave wholeFrom at 1 and wholeTo at
  // 0, so there is no middle block.
  std::vector<PixelRect> blocks;
  // Whole rows at either end join the rows between.
  const int wholeFrom = firstColumn == 0 ? firstRow : firstRow + 1;
  const int wholeTo = lastColumn == columns - 1 ? lastRow : lastRow - 1;
  if (firstColumn != 0) blocks.push_back(block(firstRow, firstColumn, 1, columns - firstColumn));
  if (wholeFrom <= wholeTo) blocks.push_back(block(wholeFrom, 0, wholeTo - wholeFrom + 1, columns));
  if (lastColumn != columns - 1) blocks.push_back(block(lastRow, 0, 1, lastColumn + 1));
  return blocks;
}

std::vector<std::int16_t> PastedKeys(std::u16string_view text) {
  std::vector<std::int16_t> keys;
  keys.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit == u'\r' || unit == u'\n') {
      keys.push_back(kEnterChar);
      // CR LF is one line end and must give one Enter, not two.
      if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (IsHighSurrogate(unit)) {
      // A character beyond the plane has no 16-bit code: it goes, with its second half.
      if (i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
    } else if (!IsLowSurrogate(unit) && !IsControlCode(unit)) {
      keys.push_back(static_cast<std::int16_t>(unit));
    }
  }
  return keys;
}

}  // namespace kalvoro
