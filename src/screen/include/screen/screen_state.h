// The character screen's program-wide state: the grid of cells, its geometry, the cursor index
// and the flag that keeps the cursor block hidden while a result is showing.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "calc/value.h"

namespace kalvoro {

constexpr std::int16_t kLineEnd = 13;
constexpr std::int16_t kBlank = 32;
// Indices and the cell count are 16-bit; the highest array index is the cell count.
constexpr int kMaxCells = 32767;

struct ScreenState {
  // One character code per cell, indices 0 to N; element N is no cell and holds 0.
  std::vector<std::int16_t> board;
  std::int16_t locate = 0;
  std::int16_t bWidth = 0;
  std::int16_t bHeight = 0;
  std::int16_t cellWidth = 0;
  std::int16_t cellHeight = 0;
  std::int16_t textOffsetX = 0;
  std::int16_t textOffsetY = 0;
  std::int16_t resultShown = 0;  // 0 false, -1 true

  int CellCount() const { return int{bWidth} * int{bHeight}; }

  // A board element by index; an index outside the array is SubscriptOutOfRange.
  std::int16_t& At(int index) {
    if (index < 0 || index >= static_cast<int>(board.size())) {
      Raise(ErrorNumber::SubscriptOutOfRange);
    }
    return board[static_cast<std::size_t>(index)];
  }
};

// The decimal text the debug window's labels show.
inline std::u16string DecimalText(int number) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::u16string(buffer, result.ptr);
}

// Narrows index arithmetic to 16 bits; a result beyond them is Overflow.
inline std::int16_t To16(int value) {
  if (value < -32768 || value > 32767) Raise(ErrorNumber::Overflow);
  return static_cast<std::int16_t>(value);
}

}  // namespace kalvoro
