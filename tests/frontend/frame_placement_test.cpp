#include "frontend/frame_placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace kalvoro {
namespace {

constexpr PixelRect kScreen{0, 0, 1000, 700};
constexpr PixelRect kLeftScreen{-800, 100, 800, 600};  // left of the first and lower

struct PlaceCase {
  const char* name;
  std::vector<PixelRect> areas;
  PixelRect frame;
  int left;
  int top;
};

TEST(FramePlacementTest, AFrameGoesWithinTheNearestArea) {
  const PlaceCase cases[] = {
      {"inside: kept", {kScreen}, {300, 200, 200, 150}, 300, 200},
      {"over the left edge", {kScreen}, {-20, 200, 200, 150}, 0, 200},
      {"title bar above the top", {kScreen}, {300, -20, 200, 150}, 300, 0},
      {"over the bottom-right corner", {kScreen}, {900, 650, 200, 150}, 800, 550},
      {"flush with the bottom-right corner", {kScreen}, {800, 550, 200, 150}, 800, 550},
      {"far off to the top-left", {kScreen}, {-5000, -5000, 200, 150}, 0, 0},
      {"far off to the right", {kScreen}, {5000, 300, 200, 150}, 800, 300},
      // Several areas: the one the frame overlaps most, whichever comes first.
      {"overlapping the second most", {kScreen, kLeftScreen}, {-150, 300, 200, 150}, -200, 300},
      {"overlapping the first most", {kLeftScreen, kScreen}, {-50, 300, 200, 150}, 0, 300},
      // On neither: the closest, by the gap between the edges.
      {"off both: nearer the second", {kScreen, kLeftScreen}, {-600, 800, 200, 150}, -600, 550},
      {"off both: nearer the first", {kScreen, kLeftScreen}, {-300, -900, 200, 150}, 0, 0},
      {"a pixel past the right edge", {kLeftScreen, kScreen}, {1000, 0, 200, 150}, 800, 0},
      // Larger than the area along a side: at the area's start along it, so the title bar shows.
      {"wider than the area", {kScreen}, {-50, 300, 1200, 150}, 0, 300},
      {"taller than the area", {kScreen}, {500, -90, 200, 900}, 500, 0},
      {"larger both ways", {kScreen}, {400, 300, 1200, 900}, 0, 0},
      {"wider than one area, inside another",
       {kLeftScreen, {0, 0, 3000, 700}},
       {-50, 300, 1200, 150},
       0,
       300},
      {"no area: kept", {}, {-5000, 40, 200, 150}, -5000, 40},
      // Edges beyond an int, from a host that does not keep its places small.
      {"at the far end of an int", {kScreen}, {INT_MAX - 10, INT_MIN, 200, 150}, 800, 0},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelRect placed = PlaceOnNearestArea(c.frame, c.areas);
    EXPECT_EQ(placed, (PixelRect{c.left, c.top, c.frame.width, c.frame.height}));
  }
}

// A frame larger than its area is cut to it, then placed wholly inside; one that fits is only
// placed.
TEST(FramePlacementTest, AFrameLargerThanItsAreaIsFittedToIt) {
  constexpr PixelRect kSmallScreen{0, 0, 1024, 740};  // a task bar below
  struct FitCase {
    const char* name;
    std::vector<PixelRect> areas;
    PixelRect frame;
    PixelRect fitted;
  };
  const FitCase cases[] = {
      {"fits: kept", {kSmallScreen}, {200, 200, 400, 300}, {200, 200, 400, 300}},
      {"fits, off the bottom: moved only",
       {kSmallScreen},
       {200, 600, 400, 300},
       {200, 440, 400, 300}},
      {"larger both ways", {kSmallScreen}, {200, 200, 1100, 840}, {0, 0, 1024, 740}},
      {"exactly the area", {kSmallScreen}, {0, 0, 1024, 740}, {0, 0, 1024, 740}},
      {"a pixel too wide", {kSmallScreen}, {0, 100, 1025, 300}, {0, 100, 1024, 300}},
      {"too tall, left kept", {kSmallScreen}, {300, -50, 400, 900}, {300, 0, 400, 740}},
      {"too wide, off the right", {kSmallScreen}, {900, 300, 2000, 200}, {0, 300, 1024, 200}},
      // The area it lands on decides, not the largest one.
      {"on the smaller of two",
       {{0, 0, 3000, 2000}, kLeftScreen},
       {-700, 150, 1100, 840},
       {-800, 100, 800, 600}},
      {"off both: to the nearer",
       {kScreen, kLeftScreen},
       {-1200, 900, 1100, 840},
       {-800, 100, 800, 600}},
      {"an area not at the origin",
       {{1024, 30, 800, 570}},
       {1000, 0, 900, 900},
       {1024, 30, 800, 570}},
      {"no area: kept", {}, {-5000, 40, 9000, 9000}, {-5000, 40, 9000, 9000}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitOnNearestArea(c.frame, c.areas), c.fitted);
  }
}

// A stored side becomes a client side of one cell at least, and a picture can still be made of
// it; before the cell is known, of nothing at least.
TEST(FramePlacementTest, AClientSideIsOneCellToTheLargestPicture) {
  struct Case {
    int pixels;
    int minimum;
    int side;
  };
  const Case cases[] = {
      {178, 8, 178}, {8, 8, 8},   {7, 8, 8},       {0, 14, 14},     {-5000, 8, 8},
      {0, 0, 0},     {-3, -1, 0}, {8192, 8, 8192}, {8193, 8, 8192}, {INT_MAX, 8, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixels << " pixels, at least " << c.minimum);
    EXPECT_EQ(FitClientSide(c.pixels, c.minimum), c.side);
  }
}

TEST(FramePlacementTest, StoredPlacesRoundToThePixelAndStayNearTheOrigin) {
  EXPECT_EQ(StoredPixels(1320), 88);
  EXPECT_EQ(StoredPixels(2265), 151);
  EXPECT_EQ(StoredPixels(-22), -1);
  EXPECT_EQ(StoredPixels(INT_MAX), kMaxPlace);
  EXPECT_EQ(StoredPixels(INT_MIN), -kMaxPlace);
}

}  // namespace
}  // namespace kalvoro
