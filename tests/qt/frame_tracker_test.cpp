/*
 * Checks, on a real QWidget that is never shown, that setting a state through FrameTracker swaps
 * the size state in the widget's flags and leaves the active flag as it was.
 */
#include "qt/frame_tracker.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace kalvoro {
namespace {

TEST(FrameTrackerTest, ASetStateReplacesTheSizeStateAndKeepsQtsOthers) {
  struct Case {
    const char* name;
    Qt::WindowStates before;
    WindowState asked;
    Qt::WindowStates after;
  };
  const Case cases[] = {
      {"normal to minimised", Qt::WindowNoState, WindowState::Minimized, Qt::WindowMinimized},
      {"maximised to minimised", Qt::WindowMaximized, WindowState::Minimized, Qt::WindowMinimized},
      {"minimised to normal", Qt::WindowMinimized, WindowState::Normal, Qt::WindowNoState},
      {"full screen to maximised", Qt::WindowFullScreen, WindowState::Maximized,
       Qt::WindowMaximized},
      {"active, maximised", Qt::WindowActive, WindowState::Maximized,
       Qt::WindowActive | Qt::WindowMaximized},
      {"active and maximised, full screen", Qt::WindowActive | Qt::WindowMaximized,
       WindowState::FullScreen, Qt::WindowActive | Qt::WindowFullScreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    FrameTracker tracker(
        window, [] {}, [] {});
    // The starting flags go straight to the widget, so the tracker meets a state it was not asked
    // for: active and maximised, then asked for full screen, must end as active and full screen.
    window.setWindowState(c.before);
    tracker.SetState(c.asked);
    EXPECT_EQ(window.windowState(), c.after);
    EXPECT_EQ(tracker.State(), c.asked);
  }
}

}  // namespace
}  // namespace kalvoro
