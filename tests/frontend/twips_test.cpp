#include "frontend/twips.h"

#include <gtest/gtest.h>

namespace kalvoro {
namespace {

struct TwipsCase {
  int twips;
  int pixels;
};

// Every host reads a stored size through this conversion: a fraction of a pixel rounds to the
// nearest, so a width just over half a pixel past a whole one gets that pixel.
TEST(TwipsTest, PixelsRoundToTheNearest) {
  const TwipsCase cases[] = {
      {2670, 178}, {2677, 178}, {2678, 179}, {2680, 179}, {2685, 179},
      {7, 0},      {8, 1},      {-7, 0},     {-8, -1},    {-2680, -179},
  };
  for (const TwipsCase& c : cases) {
    SCOPED_TRACE(c.twips);
    EXPECT_EQ(PixelsFromTwips(c.twips, 8192), c.pixels);
  }
}

TEST(TwipsTest, PixelsStayWithinTheLimit) {
  EXPECT_EQ(PixelsFromTwips(2'000'000'000, 8192), 8192);
  EXPECT_EQ(PixelsFromTwips(-2'000'000'000, 8192), -8192);
}

TEST(TwipsTest, PixelsGoBackToTheTwipsTheyCameFrom) {
  for (int pixels : {0, 1, 178, -5, 8192}) {
    EXPECT_EQ(PixelsFromTwips(TwipsFromPixels(pixels), 8192), pixels);
  }
}

}  // namespace
}  // namespace kalvoro
