// Which size and place are the window's own while it shows others: maximised, full screen,
// minimised, or on its way back to normal. The calculator reads only this normal geometry, and
// the settings file keeps it, so a large size reaches neither.
#pragma once

#include <optional>

#include "screen/window_host.h"

namespace kalvoro {

// A window's frame and client, each in pixels on the screen.
struct FrameAndClient {
  PixelRect frame;
  PixelRect client;
  friend bool operator==(const FrameAndClient&, const FrameAndClient&) = default;
};

// What a change of size or place means for the way back from a large state.
enum class RestoreStep {
  None,  // no way back is going on
  Wait,  // still on its way: wait for it to go quiet
  End,   // back at the normal size and place, and the window system agrees
};

// The window is never maximised or full screen: such a state is turned back to the normal window
// at the size and place it had. The way back ends well after it was asked for (a window manager
// restores the geometry in its own time, a close may come meanwhile), and until it ends the
// geometry kept from before is the normal one. `state` is always the state the window has now.
class NormalGeometry {
 public:
  // Whether the window shows its normal geometry: normal, and not on its way back.
  [[nodiscard]] bool Shown(WindowState state) const;
  // The normal geometry: the one shown while it is shown, else the one kept.
  [[nodiscard]] FrameAndClient Normal(WindowState state, const FrameAndClient& shown) const;
  // Keeps the geometry shown while it is the normal one.
  void Note(WindowState state, const FrameAndClient& shown);

  // A large state came: the window is on its way back, and until the window system says
  // otherwise it still takes the state for large.
  void TurnBackFromLarge();
  bool RestorePending() const { return restorePending_; }
  // The window system's own word on the state, which may come well after the window's.
  void SystemStateChanged(bool large) { systemLarge_ = large; }
  // The way back after a change of size, place or the window system's state: over once the
  // client is back where it was and the window system has left the large state too, since until
  // then it may still send the large size.
  [[nodiscard]] RestoreStep Follow(WindowState state, const PixelRect& client) const;
  // The way back has ended, back or gone quiet: the client to ask for when it is not where the
  // normal window's was.
  [[nodiscard]] std::optional<PixelRect> EndRestore(const PixelRect& client);

 private:
  FrameAndClient normal_;
  bool restorePending_ = false;
  bool systemLarge_ = false;
};

// The frame the settings file keeps at the end of a run. `stored` is the frame as the run began:
// as read from the file, or the default. A window that was never normal in the run (`normal` is
// empty: a kiosk shell holds it full screen) keeps `stored` whole. Where the window system tells
// no place (Wayland, where every window seems to lie at 0, 0), the size is the normal one and the
// place stays `stored`'s, so that the next run under X11 still finds it.
[[nodiscard]] PixelRect SavedFrame(const std::optional<PixelRect>& normal, const PixelRect& stored,
                                   bool placeKnown);

}  // namespace kalvoro
