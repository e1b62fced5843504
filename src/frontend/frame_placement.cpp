#include "frontend/frame_placement.h"

#include <algorithm>

#include "frontend/twips.h"

namespace kalvoro {
namespace {

// Edges in wide integers: a rectangle's far edge may lie beyond an int.
struct Span {
  long long start;
  long long end;  // one past the last pixel
};

Span Horizontal(const PixelRect& rect) {
  return {rect.left, static_cast<long long>(rect.left) + rect.width};
}

Span Vertical(const PixelRect& rect) {
  return {rect.top, static_cast<long long>(rect.top) + rect.height};
}

long long Overlap(Span a, Span b) {
  return std::max(0LL, std::min(a.end, b.end) - std::max(a.start, b.start));
}

// Pixels between two spans that do not meet, 0 when they do.
long long Gap(Span a, Span b) {
  return std::max({0LL, b.start - a.end + 1, a.start - b.end + 1});
}

// Along one side: wholly inside where the frame fits, else at the area's start.
int Fit(int at, int size, int start, int length) {
  if (size > length) return start;
  return static_cast<int>(
      std::clamp<long long>(at, start, static_cast<long long>(start) + length - size));
}

// The area `frame` overlaps most, else the closest; none without areas.
const PixelRect* NearestArea(const PixelRect& frame, std::span<const PixelRect> areas) {
  const PixelRect* nearest = nullptr;
  long long nearestOverlap = 0;
  double nearestDistance = 0;
  for (const PixelRect& area : areas) {
    const long long overlap =
        Overlap(Horizontal(area), Horizontal(frame)) * Overlap(Vertical(area), Vertical(frame));
    // In floating point: the squares of gaps across the whole range of an int overflow.
    const auto dx = static_cast<double>(Gap(Horizontal(area), Horizontal(frame)));
    const auto dy = static_cast<double>(Gap(Vertical(area), Vertical(frame)));
    const double distance = dx * dx + dy * dy;
    if (!nearest || overlap > nearestOverlap ||
        (overlap == 0 && nearestOverlap == 0 && distance < nearestDistance)) {
      nearest = &area;
      nearestOverlap = overlap;
      nearestDistance = distance;
    }
  }
  return nearest;
}

}  // namespace

int StoredPixels(int twips) {
  return PixelsFromTwips(twips, kMaxPlace);
}

int FitClientSide(int pixels, int minimumSide) {
  return std::clamp(pixels, std::clamp(minimumSide, 0, kMaxClientSide), kMaxClientSide);
}

PixelRect PlaceOnNearestArea(const PixelRect& frame, std::span<const PixelRect> areas) {
  const PixelRect* nearest = NearestArea(frame, areas);
  if (!nearest) return frame;
  return {Fit(frame.left, frame.width, nearest->left, nearest->width),
          Fit(frame.top, frame.height, nearest->top, nearest->height), frame.width, frame.height};
}

PixelRect FitOnNearestArea(const PixelRect& frame, std::span<const PixelRect> areas) {
  const PixelRect* nearest = NearestArea(frame, areas);
  if (!nearest) return frame;
  const PixelRect fitted{frame.left, frame.top, std::min(frame.width, std::max(nearest->width, 0)),
                         std::min(frame.height, std::max(nearest->height, 0))};
  return PlaceOnNearestArea(fitted, std::span(nearest, 1));
}

}  // namespace kalvoro
