#include "frontend/normal_geometry.h"

#include <gtest/gtest.h>

#include <optional>

namespace kalvoro {
namespace {

constexpr FrameAndClient kNormal{{100, 150, 200, 240}, {104, 180, 192, 206}};
constexpr FrameAndClient kLarge{{0, 0, 1024, 768}, {4, 30, 1016, 734}};
constexpr FrameAndClient kMoved{{300, 200, 200, 240}, {304, 230, 192, 206}};

// A window that has shown its normal geometry, as every window has once it is built.
class NormalGeometryTest : public testing::Test {
 protected:
  NormalGeometryTest() { geometry.Note(WindowState::Normal, kNormal); }

  NormalGeometry geometry;
};

// While the window is not normal, what is read is the geometry it had; what it shows meanwhile
// is never kept.
TEST_F(NormalGeometryTest, WhileNotNormalTheKeptGeometryIsRead) {
  for (const WindowState state :
       {WindowState::Maximized, WindowState::FullScreen, WindowState::Minimized}) {
    SCOPED_TRACE(static_cast<int>(state));
    EXPECT_FALSE(geometry.Shown(state));
    geometry.Note(state, kLarge);
    EXPECT_EQ(geometry.Normal(state, kLarge), kNormal);
  }
  EXPECT_TRUE(geometry.Shown(WindowState::Normal));
  EXPECT_EQ(geometry.Normal(WindowState::Normal, kMoved), kMoved);
  geometry.Note(WindowState::Normal, kMoved);
  EXPECT_EQ(geometry.Normal(WindowState::Minimized, kLarge), kMoved);
}

// A maximise turned back: the window says normal at once, but the window system still sends the
// large size for a while. The normal geometry is read until the client is back and the system
// has left the large state too.
TEST_F(NormalGeometryTest, OnTheWayBackTheKeptGeometryStaysUntilTheSystemAgrees) {
  EXPECT_EQ(geometry.Follow(WindowState::Normal, kNormal.client), RestoreStep::None);
  geometry.TurnBackFromLarge();
  struct Step {
    const char* what;
    WindowState state;
    std::optional<bool> systemLarge;  // the system's word, when it says anything
    FrameAndClient shown;
    RestoreStep step;
  };
  const Step steps[] = {
      {"the large size arrives after the window turned back", WindowState::Normal, std::nullopt,
       kLarge, RestoreStep::Wait},
      {"the system still says large, at the normal size", WindowState::Normal, true, kNormal,
       RestoreStep::Wait},
      {"the system says normal, the large size still shows", WindowState::Normal, false, kLarge,
       RestoreStep::Wait},
      {"while minimised nothing follows", WindowState::Minimized, false, kNormal,
       RestoreStep::None},
      {"back at the normal client, the system agreeing", WindowState::Normal, false, kNormal,
       RestoreStep::End},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.systemLarge) geometry.SystemStateChanged(*s.systemLarge);
    geometry.Note(s.state, s.shown);
    EXPECT_TRUE(geometry.RestorePending());
    EXPECT_FALSE(geometry.Shown(s.state));
    EXPECT_EQ(geometry.Normal(s.state, s.shown), kNormal);
    EXPECT_EQ(geometry.Follow(s.state, s.shown.client), s.step);
  }
  EXPECT_EQ(geometry.EndRestore(kNormal.client), std::nullopt);
  EXPECT_FALSE(geometry.RestorePending());
  EXPECT_TRUE(geometry.Shown(WindowState::Normal));
  EXPECT_EQ(geometry.Normal(WindowState::Normal, kMoved), kMoved);
}

// The way back went quiet elsewhere (a window manager that never restored the size): the window
// asks for the normal client itself.
TEST_F(NormalGeometryTest, AWayBackThatEndsElsewhereAsksForTheNormalClient) {
  geometry.TurnBackFromLarge();
  geometry.SystemStateChanged(false);
  EXPECT_EQ(geometry.Follow(WindowState::Normal, kLarge.client), RestoreStep::Wait);
  EXPECT_EQ(geometry.EndRestore(kLarge.client), kNormal.client);
  EXPECT_FALSE(geometry.RestorePending());
  // A second large state starts a way back of its own, the system large again.
  geometry.TurnBackFromLarge();
  EXPECT_EQ(geometry.Follow(WindowState::Normal, kNormal.client), RestoreStep::Wait);
}

// What the settings file keeps: the normal frame where places are known; where they are not, its
// size at the stored place, never the 0, 0 such a window system reports; and a window that was
// never normal keeps what was stored, size and place.
TEST(SavedFrameTest, KeepsTheStoredPlaceWhereTheSystemTellsNone) {
  constexpr PixelRect kStored{300, 200, 400, 300};
  constexpr PixelRect kShownNormal{0, 0, 520, 410};
  constexpr PixelRect kPlacedNormal{640, 480, 520, 410};
  struct Case {
    const char* name;
    std::optional<PixelRect> normal;
    bool placeKnown;
    PixelRect saved;
  };
  const Case cases[] = {
      {"place known: the normal frame", kPlacedNormal, true, kPlacedNormal},
      {"place known, at the origin: the origin", kShownNormal, true, kShownNormal},
      {"place unknown: normal size, stored place", kShownNormal, false, {300, 200, 520, 410}},
      {"never normal, place known: as stored", std::nullopt, true, kStored},
      {"never normal, place unknown: as stored", std::nullopt, false, kStored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SavedFrame(c.normal, kStored, c.placeKnown), c.saved);
  }
}

}  // namespace
}  // namespace kalvoro
