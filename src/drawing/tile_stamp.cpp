#include "drawing/tile_stamp.h"

#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define KALVORO_TILE_STAMP_AVX2 1
#endif

namespace kalvoro {
namespace {

constexpr std::size_t kTileWidth = 8;

bool Bit(const ReadyCells::Bits& bits, std::size_t code) {
  return ((bits[code / 32] >> (code % 32)) & 1u) != 0;
}

// The record a cell of `code` whose record is `drawn` takes, or a negative one if none.
std::int32_t Take(const ReadyCells& ready, std::int16_t code, std::int32_t drawn) {
  if (code == ready.aliasCode) code = ready.aliasUnit;
  const auto index = static_cast<std::uint16_t>(code);
  if (index >= ReadyCells::kCodes || !Bit(ready.ready, index)) return -1;
  const std::int32_t wanted = index | (Bit(ready.held, index) ? ready.heldFlags : 0);
  if (!ready.every && drawn == wanted && wanted < ready.drawnAlways) return -1;
  return wanted;
}

// From cell `from` on, one at a time.
TakenCells TakeEach(const std::int16_t* codes, std::int32_t* records, const std::uint8_t** tiles,
                    std::size_t from, std::size_t count, const ReadyCells& ready,
                    std::int32_t seen) {
  std::size_t i = from;
  for (; i < count; ++i) {
    const std::int32_t wanted = Take(ready, codes[i], records[i]);
    if (wanted < 0) break;
    records[i] = wanted;
    tiles[i] = ready.table.tiles + static_cast<std::size_t>(wanted & 0xffff) * ready.table.size;
    seen |= wanted;
  }
  return {i, seen};
}

// The cells of a run that no group of four took, one at a time.
void StampEach(std::uint8_t* first, std::ptrdiff_t stride, const std::uint8_t* const* tiles,
               std::size_t from, std::size_t count, int lines) {
  for (std::size_t i = from; i < count; ++i) {
    const std::uint8_t* tile = tiles[i];
    std::uint8_t* line = first + i * kTileWidth;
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
// Cells of the usual height get an instance whose line count is known, so the steps down them
// are unrolled.
template <int kLines>
__attribute__((target("avx2"))) void StampAvx2(std::uint8_t* first, std::ptrdiff_t stride,
                                               const std::uint8_t* const* tiles, std::size_t count,
                                               int runtimeLines) {
  const int lines = kLines != 0 ? kLines : runtimeLines;
  std::size_t i = 0;
  for (; i + 3 < count; i += 4) {
    const std::uint8_t* a = tiles[i];
    const std::uint8_t* b = tiles[i + 1];
    const std::uint8_t* c = tiles[i + 2];
    const std::uint8_t* d = tiles[i + 3];
    std::uint8_t* line = first + i * kTileWidth;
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
  StampEach(first, stride, tiles, i, count, lines);
}

__attribute__((target("avx2"))) inline __m256i LoadBits(const ReadyCells::Bits& bits) {
  static_assert(sizeof(bits) == sizeof(__m256i));
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bits.data()));
}

// Eight cells a step: whether each code is ready and holds ink below is a bit picked from a
// register, so the eight records come without a memory look-up, and one test tells whether all
// eight are taken. The last step ends at the run's end and overlaps the one before; the cells
// taken twice get the same records and tiles again.
__attribute__((target("avx2"))) TakenCells TakeReadyCellsAvx2(const std::int16_t* codes,
                                                              std::int32_t* records,
                                                              const std::uint8_t** tiles,
                                                              std::size_t count,
                                                              const ReadyCells& ready) {
  constexpr std::size_t kStep = 8;
  const __m256i readyBits = LoadBits(ready.ready);
  const __m256i heldBits = LoadBits(ready.held);
  const __m256i lastCode = _mm256_set1_epi32(static_cast<int>(ReadyCells::kCodes) - 1);
  const __m256i aliasCode = _mm256_set1_epi32(ready.aliasCode);
  const __m256i aliasUnit = _mm256_set1_epi32(ready.aliasUnit);
  const __m256i heldFlags = _mm256_set1_epi32(ready.heldFlags);
  const __m256i drawnAlways = _mm256_set1_epi32(ready.drawnAlways);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i lowBits = _mm256_set1_epi32(31);
  const __m256i unitBits = _mm256_set1_epi32(0xffff);
  const __m256i tileSize = _mm256_set1_epi32(static_cast<int>(ready.table.size));
  const __m256i tileBase = _mm256_set1_epi64x(
      static_cast<long long>(reinterpret_cast<std::uintptr_t>(ready.table.tiles)));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const bool every = ready.every;
  __m256i seen = _mm256_setzero_si256();
  // Takes the eight cells from `at`, of which those before lane `firstNew` are taken already;
  // false, and nothing written, if any of the others is not taken.
  const auto step = [&](std::size_t at, int firstNew) __attribute__((target("avx2"))) {
    __m256i code =
        _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + at)));
    code = _mm256_blendv_epi8(code, aliasUnit, _mm256_cmpeq_epi32(code, aliasCode));
    const __m256i word = _mm256_srli_epi32(code, 5);
    const __m256i shift = _mm256_and_si256(code, lowBits);
    const __m256i isReady = _mm256_and_si256(
        _mm256_srlv_epi32(_mm256_permutevar8x32_epi32(readyBits, word), shift), one);
    const __m256i isHeld = _mm256_and_si256(
        _mm256_srlv_epi32(_mm256_permutevar8x32_epi32(heldBits, word), shift), one);
    const __m256i wanted = _mm256_or_si256(
        code, _mm256_and_si256(heldFlags, _mm256_sub_epi32(_mm256_setzero_si256(), isHeld)));
    // Lanes that end the run: codes past the bit table, codes not ready, cells shown already.
    __m256i stop = _mm256_or_si256(_mm256_cmpgt_epi32(code, lastCode),
                                   _mm256_cmpeq_epi32(isReady, _mm256_setzero_si256()));
    if (!every) {
      const __m256i drawn = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(records + at));
      stop = _mm256_or_si256(stop, _mm256_and_si256(_mm256_cmpeq_epi32(drawn, wanted),
                                                    _mm256_cmpgt_epi32(drawnAlways, wanted)));
    }
    if (firstNew != 0) {
      stop = _mm256_and_si256(stop, _mm256_cmpgt_epi32(lanes, _mm256_set1_epi32(firstNew - 1)));
    }
    if (_mm256_testz_si256(stop, stop) == 0) return false;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(records + at), wanted);
    seen = _mm256_or_si256(seen, wanted);
    // Offsets fit 32 bits: 256 tiles of a few kilobytes at most.
    const __m256i offset = _mm256_mullo_epi32(_mm256_and_si256(wanted, unitBits), tileSize);
    const __m256i low =
        _mm256_add_epi64(tileBase, _mm256_cvtepu32_epi64(_mm256_castsi256_si128(offset)));
    const __m256i high =
        _mm256_add_epi64(tileBase, _mm256_cvtepu32_epi64(_mm256_extracti128_si256(offset, 1)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(tiles + at), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(tiles + at + 4), high);
    return true;
  };
  std::size_t i = 0;
  while (i + kStep <= count && step(i, 0))
    i += kStep;
  if (i < count && i + kStep > count && count >= kStep &&
      step(count - kStep, static_cast<int>(i + kStep - count))) {
    i = count;
  }
  // The eight lanes or-ed in registers.
  __m128i all = _mm_or_si128(_mm256_castsi256_si128(seen), _mm256_extracti128_si256(seen, 1));
  all = _mm_or_si128(all, _mm_shuffle_epi32(all, 0x4e));
  all = _mm_or_si128(all, _mm_shuffle_epi32(all, 0xb1));
  return TakeEach(codes, records, tiles, i, count, ready, _mm_cvtsi128_si32(all));
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") != 0;
  return has;
}
#endif

}  // namespace

TakenCells TakeReadyCellsPortable(const std::int16_t* codes, std::int32_t* records,
                                  const std::uint8_t** tiles, std::size_t count,
                                  const ReadyCells& ready) {
  return TakeEach(codes, records, tiles, 0, count, ready, 0);
}

TakenCells TakeReadyCells(const std::int16_t* codes, std::int32_t* records,
                          const std::uint8_t** tiles, std::size_t count, const ReadyCells& ready) {
#if defined(KALVORO_TILE_STAMP_AVX2)
  if (HasAvx2()) return TakeReadyCellsAvx2(codes, records, tiles, count, ready);
#endif
  return TakeReadyCellsPortable(codes, records, tiles, count, ready);
}

void StampTileRun8(std::uint8_t* first, std::ptrdiff_t stride, const std::uint8_t* const* tiles,
                   std::size_t count, int lines) {
#if defined(KALVORO_TILE_STAMP_AVX2)
  if (HasAvx2()) {
    if (lines == 14) {
      StampAvx2<14>(first, stride, tiles, count, lines);
    } else {
      StampAvx2<0>(first, stride, tiles, count, lines);
    }
    return;
  }
#endif
  StampTileRun8Portable(first, stride, tiles, count, lines);
}

void StampTileRun8Portable(std::uint8_t* first, std::ptrdiff_t stride,
                           const std::uint8_t* const* tiles, std::size_t count, int lines) {
  std::size_t i = 0;
  for (; i + 3 < count; i += 4) {
    std::uint8_t* line = first + i * kTileWidth;
    for (int r = 0; r < lines; ++r, line += stride) {
      // Four cells in one wide store: writing is what a redraw costs.
      const std::size_t at = static_cast<std::size_t>(r) * kTileWidth;
      std::array<std::uint8_t, 4 * kTileWidth> quad;
      for (std::size_t k = 0; k < 4; ++k)
        std::memcpy(quad.data() + k * kTileWidth, tiles[i + k] + at, kTileWidth);
      std::memcpy(line, quad.data(), quad.size());
    }
  }
  StampEach(first, stride, tiles, i, count, lines);
}

}  // namespace kalvoro
