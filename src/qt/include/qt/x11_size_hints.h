// The window's WM_NORMAL_HINTS on X11. On a scaled screen Qt's xcb plugin always writes a resize
// step, the logical pixel it assumes when none is set, scaled and rounded: two device pixels at a
// ratio of 1.5 or 2, three at 2.5. A window manager that keeps to it then refuses the very sizes
// the window asks for. Around every call that may make Qt write the hints, a SizeHintsGuard puts
// a step of one device pixel in their place before any other client can read them.
#pragma once

#include <array>
#include <cstdint>

class QWidget;

namespace kalvoro {

// The 18 words of a WM_SIZE_HINTS property, as the ICCCM lays them out.
struct SizeHints {
  enum Word {
    kFlags = 0,
    kMinWidth = 5,
    kMinHeight = 6,
    kWidthIncrement = 9,
    kHeightIncrement = 10,
    kBaseWidth = 15,
    kBaseHeight = 16,
    kWordCount = 18,
  };
  static constexpr std::uint32_t kMinSizeFlag = 1U << 4;
  static constexpr std::uint32_t kResizeIncrementFlag = 1U << 6;
  static constexpr std::uint32_t kBaseSizeFlag = 1U << 8;

  std::array<std::uint32_t, kWordCount> words{};

  // The same hints with any resize step made one device pixel and the base size the minimum
  // size, or none without one: Qt's base size is its unset (-1, -1) scaled, which is no size.
  // Hints without a step are left as they are.
  SizeHints WithUnitStep() const;
};

// While one is alive, the X server serves no other client, so that the window manager reads the
// hints only as the guard leaves them; nested guards hold it once. Anywhere but on X11 it does
// nothing.
class SizeHintsGuard {
 public:
  explicit SizeHintsGuard(const QWidget& window);
  ~SizeHintsGuard();
  SizeHintsGuard(const SizeHintsGuard&) = delete;
  SizeHintsGuard& operator=(const SizeHintsGuard&) = delete;

 private:
  [[maybe_unused]] const QWidget& window_;
  [[maybe_unused]] bool holding_ = false;
};

}  // namespace kalvoro
