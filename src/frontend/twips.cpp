/*
 * Scales by 15 and rounds: 22 twips give 1 pixel, 23 give 2.
 */
#include "frontend/twips.h"

#include <algorithm>
#include <cmath>

namespace kalvoro {

int PixelsFromTwips(int twips, int limit) {
  const long pixels = std::lround(twips / kTwipsPerPixel);
  // A negative limit would cross the clamp's bounds.
  return static_cast<int>(std::clamp<long>(pixels, -limit, limit));
}

int TwipsFromPixels(int pixels) {
  return static_cast<int>(std::lround(pixels * kTwipsPerPixel));
}

}  // namespace kalvoro
