// Plain rectangle arithmetic on PixelRect, client or device pixels alike.
#pragma once

#include <algorithm>

#include "screen/window_host.h"

namespace kalvoro {

inline bool IsEmpty(const PixelRect& r) {
  return r.width <= 0 || r.height <= 0;
}

// The pixels both rectangles cover; an empty rectangle at (0, 0) where they share none.
inline PixelRect Intersected(const PixelRect& a, const PixelRect& b) {
  const int x0 = std::max(a.left, b.left);
  const int y0 = std::max(a.top, b.top);
  const int x1 = std::min(a.left + a.width, b.left + b.width);
  const int y1 = std::min(a.top + a.height, b.top + b.height);
  if (x0 >= x1 || y0 >= y1) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace kalvoro
