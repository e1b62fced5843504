#include "qt/headless_host.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace kalvoro {
namespace {

// The headless window has no frame: its outer size in twips is the client's at 15 a pixel, and
// a size set in twips is cut to whole pixels and kept to a picture that can be made.
TEST(HeadlessHostTest, AnOuterSizeInTwipsIsTheClientAtFifteenAPixel) {
  struct Case {
    int twips;
    int pixels;
  };
  // Rounded to the nearest pixel, as the window reads a stored size.
  const Case cases[] = {{480, 32},      {487, 32}, {488, 33}, {2680, 179},       {7, 0},
                        {8, 1},         {0, 0},    {-15, 0},  {8192 * 15, 8192}, {8193 * 15, 8192},
                        {INT_MAX, 8192}};
  using Host = HeadlessWindowHost;
  struct Side {
    const char* name;
    void (Host::*set)(int);
    int (Host::*client)() const;
    int (Host::*outer)() const;
    int (ClientCanvas::*canvas)() const;
    int (Host::*otherClient)() const;
  };
  const Side sides[] = {{"width", &Host::SetOuterWidthTwips, &Host::ClientWidth,
                         &Host::OuterWidthTwips, &ClientCanvas::Width, &Host::ClientHeight},
                        {"height", &Host::SetOuterHeightTwips, &Host::ClientHeight,
                         &Host::OuterHeightTwips, &ClientCanvas::Height, &Host::ClientWidth}};
  for (const Side& side : sides) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(side.name) + " " + std::to_string(c.twips));
      Host host(100, 100);
      (host.*side.set)(c.twips);
      EXPECT_EQ((host.*side.client)(), c.pixels);
      EXPECT_EQ((host.*side.outer)(), c.pixels * 15);
      EXPECT_EQ((host.Canvas().*side.canvas)(), c.pixels);
      EXPECT_EQ((host.*side.otherClient)(), 100);
    }
  }
}

// As a window's resize event would, the handler runs once for each size set from inside the
// calculator, after the new size is in place; a script's own size change runs none.
TEST(HeadlessHostTest, TheResizeHandlerSeesTheNewSize) {
  HeadlessWindowHost host(100, 50);
  std::vector<std::pair<int, int>> seen;
  host.SetResizeHandler([&] { seen.emplace_back(host.ClientWidth(), host.Canvas().Height()); });
  host.SetOuterWidthTwips(300);
  host.SetOuterHeightTwips(450);
  host.SetOuterHeightTwips(450);  // the same size again: no window is told of that
  host.SetClientSize(40, 40);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{20, 50}, {20, 30}}));
  EXPECT_EQ(host.Canvas().Width(), 40);
  EXPECT_EQ(host.Picture().size(), QSize(40, 40));

  HeadlessWindowHost unwatched(100, 50);
  unwatched.SetOuterWidthTwips(300);  // no handler: only the size changes
  EXPECT_EQ(unwatched.ClientWidth(), 20);
}

TEST(HeadlessHostTest, StartsAsTheWindowDoes) {
  HeadlessWindowHost host(178, 186);
  EXPECT_EQ(host.Canvas().Width(), 178);
  EXPECT_EQ(host.Canvas().Height(), 186);
  EXPECT_EQ(host.LeftTwips(), 1320);
  EXPECT_EQ(host.TopTwips(), 2265);
  EXPECT_EQ(host.GetWindowState(), WindowState::Normal);
  EXPECT_TRUE(host.TimerEnabled());
  EXPECT_EQ(host.GetInputMethodStatus(), InputMethodStatus::Off);
  EXPECT_FALSE(host.Ended());
  host.SetCursorBlockSize(8, 14);
  EXPECT_EQ(host.CursorBlockRect().size(), QSize(8, 14));
}

// Without --scale the runner takes the screen's ratio as it is; beyond 3 its pictures are those
// the window draws there, at 3.
TEST(HeadlessHostTest, PicturesForAScreenBeyondThreeAreAtThree) {
  HeadlessWindowHost host(178, 186, 4.0);
  EXPECT_EQ(host.Canvas().DevicePixelRatio(), 3.0);
  const QImage picture = host.Picture();
  EXPECT_EQ(picture.devicePixelRatio(), 3.0);
  EXPECT_EQ(picture.size(), QSize(534, 558));
}

}  // namespace
}  // namespace kalvoro
