#include "qt/tile_stamp.h"

#include <array>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define KALVORO_TILE_STAMP_AVX2 1
#endif

namespace kalvoro {
namespace {

constexpr std::size_t kTileWidth = 8;

// The cells of a run that no group of four took, one at a time.
void StampEach(std::uint8_t* first, std::ptrdiff_t stride, const std::uint8_t* const* tiles,
               std::size_t count, int lines) {
  for (std::size_t i = 0; i < count; ++i, first += kTileWidth) {
    const std::uint8_t* tile = tiles[i];
    std::uint8_t* line = first;
    for (int r = 0; r < lines; ++r, line += stride, tile += kTileWidth)
      std::memcpy(line, tile, kTileWidth);
  }
}

#if defined(KALVORO_TILE_STAMP_AVX2)
__attribute__((target("avx2"))) inline __m128i LoadTwoLines(const std::uint8_t* tileLine) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(tileLine));
}

__attribute__((target("avx2"))) inline void StoreLine(std::uint8_t* line, __m256i cells) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(line), cells);
}

// Four cells a pass, two lines a step: one 16-byte load holds two lines of a tile, and two of
// them side by side in a 32-byte register give the two lines of two cells. Unpacking pairs them
// into a whole 32-byte line of four cells, so a store writes four cells where it wrote two.
template <int kLines>
__attribute__((target("avx2"))) void StampTileRun8Avx2(std::uint8_t* first, std::ptrdiff_t stride,
                                                       const std::uint8_t* const* tiles,
                                                       std::size_t count, int runtimeLines) {
  const int lines = kLines != 0 ? kLines : runtimeLines;
  std::size_t i = 0;
  for (; i + 3 < count; i += 4, first += 4 * kTileWidth) {
    const std::uint8_t* a = tiles[i];
    const std::uint8_t* b = tiles[i + 1];
    const std::uint8_t* c = tiles[i + 2];
    const std::uint8_t* d = tiles[i + 3];
    std::uint8_t* line = first;
    int r = 0;
    for (; r + 1 < lines; r += 2, line += 2 * stride) {
      const std::size_t at = static_cast<std::size_t>(r) * kTileWidth;
      // [a_r a_r+1 | c_r c_r+1] and [b_r b_r+1 | d_r d_r+1]
      const __m256i ac = _mm256_inserti128_si256(_mm256_castsi128_si256(LoadTwoLines(a + at)),
                                                 LoadTwoLines(c + at), 1);
      const __m256i bd = _mm256_inserti128_si256(_mm256_castsi128_si256(LoadTwoLines(b + at)),
                                                 LoadTwoLines(d + at), 1);
      StoreLine(line, _mm256_unpacklo_epi64(ac, bd));
      StoreLine(line + stride, _mm256_unpackhi_epi64(ac, bd));
    }
    if (r < lines) {
      const std::size_t at = static_cast<std::size_t>(r) * kTileWidth;
      std::memcpy(line, a + at, kTileWidth);
      std::memcpy(line + kTileWidth, b + at, kTileWidth);
      std::memcpy(line + 2 * kTileWidth, c + at, kTileWidth);
      std::memcpy(line + 3 * kTileWidth, d + at, kTileWidth);
    }
  }
  StampEach(first, stride, tiles + i, count - i, lines);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}
#endif

}  // namespace

void StampTileRun8Portable(std::uint8_t* first, std::ptrdiff_t stride,
                           const std::uint8_t* const* tiles, std::size_t count, int lines) {
  std::size_t i = 0;
  for (; i + 3 < count; i += 4, first += 4 * kTileWidth) {
    const std::uint8_t* a = tiles[i];
    const std::uint8_t* b = tiles[i + 1];
    const std::uint8_t* c = tiles[i + 2];
    const std::uint8_t* d = tiles[i + 3];
    std::uint8_t* line = first;
    for (int r = 0; r < lines;
         ++r, line += stride, a += kTileWidth, b += kTileWidth, c += kTileWidth, d += kTileWidth) {
      // Four cells in one wide store: writing is what a redraw costs.
      std::array<std::uint8_t, 4 * kTileWidth> quad;
      std::memcpy(quad.data(), a, kTileWidth);
      std::memcpy(quad.data() + kTileWidth, b, kTileWidth);
      std::memcpy(quad.data() + 2 * kTileWidth, c, kTileWidth);
      std::memcpy(quad.data() + 3 * kTileWidth, d, kTileWidth);
      std::memcpy(line, quad.data(), quad.size());
    }
  }
  StampEach(first, stride, tiles + i, count - i, lines);
}

void StampTileRun8(std::uint8_t* first, std::ptrdiff_t stride, const std::uint8_t* const* tiles,
                   std::size_t count, int lines) {
#if defined(KALVORO_TILE_STAMP_AVX2)
  if (HasAvx2()) {
    if (lines == 14) {
      StampTileRun8Avx2<14>(first, stride, tiles, count, lines);
    } else {
      StampTileRun8Avx2<0>(first, stride, tiles, count, lines);
    }
    return;
  }
#endif
  StampTileRun8Portable(first, stride, tiles, count, lines);
}

}  // namespace kalvoro
