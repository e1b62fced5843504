// Writing a run of pre-drawn cell tiles into an image of one byte a pixel: what a redraw of
// every cell spends nearly all its time on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kalvoro {

// Writes `count` tiles side by side from `first`, each 8 bytes wide and `lines` lines high and
// stored line after line; the image's lines lie `stride` bytes apart. Uses the widest stores
// the processor has.
void StampTileRun8(std::uint8_t* first, std::ptrdiff_t stride, const std::uint8_t* const* tiles,
                   std::size_t count, int lines);

// The same with 8-byte loads and 32-byte stores alone, on any processor.
void StampTileRun8Portable(std::uint8_t* first, std::ptrdiff_t stride,
                           const std::uint8_t* const* tiles, std::size_t count, int lines);

}  // namespace kalvoro
