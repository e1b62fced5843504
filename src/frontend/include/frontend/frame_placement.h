// Where a window's frame may lie and how large its client may be: a stored size and place made
// good, and the frame kept within the nearest area of the screens.
#pragma once

#include <span>

#include "screen/window_host.h"

namespace kalvoro {

// The largest client side a window takes from the settings file, in pixels: no screen is this
// big, and a picture of it can still be made.
inline constexpr int kMaxClientSide = 8192;
// Places and sizes are kept within this many pixels of the origin, so that sums of them cannot
// overflow.
inline constexpr int kMaxPlace = 1 << 24;

// Pixels for a stored size or place in twips.
[[nodiscard]] int StoredPixels(int twips);

// A client side as a window takes it from the settings file or a frame's size: `minimumSide` at
// least (one cell, once the cell is known; never below 0), kMaxClientSide at most.
[[nodiscard]] int FitClientSide(int pixels, int minimumSide);

// Where `frame` goes to lie within the nearest of `areas`: the one it overlaps most, else the
// closest. Along a side where it fits it lies wholly inside; along one where it does not, at the
// area's start, so that the title bar stays within reach. Without areas it stays. The size never
// changes.
[[nodiscard]] PixelRect PlaceOnNearestArea(const PixelRect& frame,
                                           std::span<const PixelRect> areas);

// As PlaceOnNearestArea, with the frame first made no larger than that area along either side:
// a size stored on a larger screen would leave the newest lines and the close button off this
// one.
[[nodiscard]] PixelRect FitOnNearestArea(const PixelRect& frame, std::span<const PixelRect> areas);

}  // namespace kalvoro
