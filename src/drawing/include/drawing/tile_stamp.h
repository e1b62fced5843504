// Writing runs of pre-drawn cell tiles into an image of one byte a pixel, and choosing the
// cells a run takes: what a redraw of every cell spends nearly all its time on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kalvoro {

// Tiles of `size` bytes each, one after another, picked by the low 16 bits of a record.
struct TileTable {
  const std::uint8_t* tiles = nullptr;
  std::size_t size = 0;
};

// Which cells a run takes, by code. A code below kCodes whose bit is set in `ready` takes the
// record `code | (its bit in held ? heldFlags : 0)`, except `aliasCode`, which takes the record
// of `aliasUnit` (and is ready when that is). A cell whose record already is the one it would
// take is left alone, unless `every` or the record is at least `drawnAlways`.
struct ReadyCells {
  static constexpr std::size_t kCodes = 256;
  using Bits = std::array<std::uint32_t, kCodes / 32>;
  Bits ready{};
  Bits held{};
  std::int32_t heldFlags = 0;
  std::int16_t aliasCode = 0;
  std::int16_t aliasUnit = 0;
  std::int32_t drawnAlways = 0;
  bool every = false;
  TileTable table;  // the tile of each record's unit
};

// How many cells a run took, and their records or-ed together.
struct TakenCells {
  std::size_t count = 0;
  std::int32_t records = 0;
};

// Takes the cells of `codes` from the first for as long as `ready` takes them, writing each
// one's record into `records` and its tile into `tiles`. Eight cells a step where the processor
// has the vector instructions for it.
TakenCells TakeReadyCells(const std::int16_t* codes, std::int32_t* records,
                          const std::uint8_t** tiles, std::size_t count, const ReadyCells& ready);
// The same a cell at a time, on any processor: cheaper for a few cells, with no set-up.
TakenCells TakeReadyCellsPortable(const std::int16_t* codes, std::int32_t* records,
                                  const std::uint8_t** tiles, std::size_t count,
                                  const ReadyCells& ready);

// Writes `count` tiles side by side from `first`, each 8 bytes wide and `lines` lines high and
// stored line after line; the image's lines lie `stride` bytes apart. Uses the widest stores
// the processor has.
void StampTileRun8(std::uint8_t* first, std::ptrdiff_t stride, const std::uint8_t* const* tiles,
                   std::size_t count, int lines);

// The same with 8-byte loads and 32-byte stores alone, on any processor.
void StampTileRun8Portable(std::uint8_t* first, std::ptrdiff_t stride,
                           const std::uint8_t* const* tiles, std::size_t count, int lines);

}  // namespace kalvoro
