/*
 * Note follows the window's geometry until TurnBackFromLarge freezes it; Follow then measures
 * progress against the frozen client, and EndRestore lifts the freeze.
 */
#include "frontend/normal_geometry.h"

namespace kalvoro {

bool NormalGeometry::Shown(WindowState state) const {
  return !restorePending_ && state == WindowState::Normal;
}

FrameAndClient NormalGeometry::Normal(WindowState state, const FrameAndClient& shown) const {
  return Shown(state) ? shown : normal_;
}

void NormalGeometry::Note(WindowState state, const FrameAndClient& shown) {
  if (Shown(state)) normal_ = shown;
}

void NormalGeometry::TurnBackFromLarge() {
  restorePending_ = true;
  // Assumed until SystemStateChanged(false), so a client that already matches cannot end the way
  // back early.
  systemLarge_ = true;
}

RestoreStep NormalGeometry::Follow(WindowState state, const PixelRect& client) const {
  if (!restorePending_ || state != WindowState::Normal) return RestoreStep::None;
  // End changes nothing by itself: the kept geometry stays frozen until EndRestore is called.
  return !systemLarge_ && client == normal_.client ? RestoreStep::End : RestoreStep::Wait;
}

std::optional<PixelRect> NormalGeometry::EndRestore(const PixelRect& client) {
  restorePending_ = false;
  if (client == normal_.client) return std::nullopt;
  return normal_.client;
}

PixelRect SavedFrame(const std::optional<PixelRect>& normal, const PixelRect& stored,
                     bool placeKnown) {
  if (!normal) return stored;
  if (placeKnown) return *normal;
  // Stored at 100, 50 with a normal size of 800 by 600 gives 100, 50, 800, 600.
  return {stored.left, stored.top, normal->width, normal->height};
}

}  // namespace kalvoro
