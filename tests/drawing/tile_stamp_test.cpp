// The tile runs and the choice of the cells a run takes, on the widest instructions the
// processor has and on the portable ones, against the plain rule written out cell by cell.
#include "drawing/tile_stamp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace kalvoro {
namespace {

constexpr std::size_t kTileWidth = 8;

struct RunShape {
  std::size_t count;
  int lines;
};

// Runs of every length a group of four leaves a tail of, lines odd and even, and a full row.
const RunShape kShapes[] = {{0, 14}, {1, 14}, {3, 1},  {4, 2},   {5, 13},
                            {8, 15}, {9, 28}, {37, 7}, {151, 14}};

class TileRunTest : public ::testing::TestWithParam<RunShape> {};

TEST_P(TileRunTest, WritesEachTileInItsCellAndNothingElse) {
  const RunShape shape = GetParam();
  std::mt19937 random(static_cast<std::uint32_t>(shape.count * 31 + shape.lines));
  const std::size_t tileSize = kTileWidth * static_cast<std::size_t>(shape.lines);
  std::vector<std::uint8_t> tiles(16 * tileSize);
  for (std::uint8_t& pixel : tiles)
    pixel = static_cast<std::uint8_t>(random());
  std::vector<const std::uint8_t*> run;
  for (std::size_t i = 0; i < shape.count; ++i)
    run.push_back(tiles.data() + (random() % 16) * tileSize);
  // A margin all round, and a stride that is no multiple of the cells.
  const std::size_t margin = 24;
  const auto stride = static_cast<std::ptrdiff_t>(shape.count * kTileWidth + 2 * margin + 3);
  const std::size_t size = static_cast<std::size_t>(stride) * (shape.lines + 2);
  std::vector<std::uint8_t> expected(size, 0xa5);
  for (std::size_t i = 0; i < shape.count; ++i) {
    for (int r = 0; r < shape.lines; ++r) {
      std::memcpy(
          expected.data() + static_cast<std::size_t>(stride) * (r + 1) + margin + i * kTileWidth,
          run[i] + static_cast<std::size_t>(r) * kTileWidth, kTileWidth);
    }
  }
  for (const auto stamp : {&StampTileRun8, &StampTileRun8Portable}) {
    std::vector<std::uint8_t> image(size, 0xa5);
    stamp(image.data() + stride + margin, stride, run.data(), shape.count, shape.lines);
    EXPECT_EQ(image, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TileRunTest, ::testing::ValuesIn(kShapes));

// Codes drawn from a small world: ready units with and without ink below, units not ready,
// the alias, codes past the table and negative ones.
struct World {
  static constexpr std::int16_t kAlias = 13;
  static constexpr std::int16_t kAliasUnit = 32;
  static constexpr std::int32_t kHeldFlags = 0x60000;
  static constexpr std::int32_t kDrawnAlways = 0x20000;

  World() {
    for (const std::int16_t unit : {32, 48, 49, 65, 103, 106, 112, 255}) {
      ready.ready[static_cast<std::size_t>(unit) / 32] |= 1u << (unit % 32);
    }
    for (const std::int16_t unit : {103, 106, 255}) {
      ready.held[static_cast<std::size_t>(unit) / 32] |= 1u << (unit % 32);
    }
    ready.heldFlags = kHeldFlags;
    ready.aliasCode = kAlias;
    ready.aliasUnit = kAliasUnit;
    ready.drawnAlways = kDrawnAlways;
    tiles.resize(ReadyCells::kCodes * 112);
    ready.table = {tiles.data(), 112};
  }

  // The rule for one cell, written out: the record it takes, or -1.
  std::int32_t Taken(std::int16_t code, std::int32_t drawn, bool every) const {
    const std::int16_t unit = code == kAlias ? kAliasUnit : code;
    if (unit < 0 || unit >= static_cast<int>(ReadyCells::kCodes)) return -1;
    const auto bit = [&](const ReadyCells::Bits& bits) {
      return ((bits[static_cast<std::size_t>(unit) / 32] >> (unit % 32)) & 1u) != 0;
    };
    if (!bit(ready.ready)) return -1;
    const std::int32_t record = unit | (bit(ready.held) ? kHeldFlags : 0);
    if (!every && drawn == record && record < kDrawnAlways) return -1;
    return record;
  }

  ReadyCells ready;
  std::vector<std::uint8_t> tiles;
};

TEST(TakeReadyCellsTest, TakesCellsFromTheFirstWhileTheRuleTakesThem) {
  const World world;
  const std::int16_t pool[] = {32, 48, 49, 65, 103, 106, 112, 255, 13, 33, 256, 0x4e00, -1};
  std::mt19937 random(7);
  for (int trial = 0; trial < 3000; ++trial) {
    // Long runs of cells that are taken, so that the vector steps and their ends are reached.
    const std::size_t count = trial % 3 == 0 ? 151 : random() % 41;
    const bool every = trial % 5 == 0;
    const int breakEvery = 1 + static_cast<int>(random() % 60);
    std::vector<std::int16_t> codes(count);
    std::vector<std::int32_t> drawn(count);
    for (std::size_t i = 0; i < count; ++i) {
      const bool taken = static_cast<int>(random() % breakEvery) != 0;
      codes[i] = taken ? pool[random() % 8] : pool[random() % std::size(pool)];
      // Now and then the record the cell would take, so that it shows already.
      const std::int32_t would = world.Taken(codes[i], -2, true);
      drawn[i] =
          random() % 7 == 0 && would >= 0 ? would : static_cast<std::int32_t>(random() % 300);
    }
    std::size_t expectedCount = 0;
    std::int32_t expectedOr = 0;
    std::vector<std::int32_t> expectedRecords = drawn;
    while (expectedCount < count) {
      const std::int32_t record = world.Taken(codes[expectedCount], drawn[expectedCount], every);
      if (record < 0) break;
      expectedRecords[expectedCount++] = record;
      expectedOr |= record;
    }
    ReadyCells ready = world.ready;
    ready.every = every;
    for (const auto take : {&TakeReadyCells, &TakeReadyCellsPortable}) {
      std::vector<std::int32_t> records = drawn;
      std::vector<const std::uint8_t*> tiles(count, nullptr);
      const TakenCells taken = take(codes.data(), records.data(), tiles.data(), count, ready);
      ASSERT_EQ(taken.count, expectedCount) << "trial " << trial;
      EXPECT_EQ(taken.records, expectedOr) << "trial " << trial;
      EXPECT_EQ(records, expectedRecords) << "trial " << trial;
      for (std::size_t i = 0; i < taken.count; ++i) {
        EXPECT_EQ(tiles[i],
                  world.tiles.data() + static_cast<std::size_t>(records[i] & 0xffff) * 112)
            << "trial " << trial << ", cell " << i;
      }
    }
  }
}

}  // namespace
}  // namespace kalvoro
