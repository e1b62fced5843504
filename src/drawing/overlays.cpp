/*
 * Holds two border lines, a cursor block and selection blocks, and draws them over the cached
 * image into a caller's buffer. The setters work in client pixels: they compare the new state with
 * the stored one and pass the old and new places to Changed. Compose works in device pixels and
 * builds its area afresh each time, from black through image and lines to inversion, so repeated
 * calls never invert twice.
 */
#include "drawing/overlays.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "drawing/pixel_rects.h"

namespace kalvoro {
namespace {

// Applies `change` to every byte of device rectangle `r` inside the composed `area`.
template <typename Change>
void EachLine(const PixelRect& area, std::uint8_t* out, std::ptrdiff_t stride, const PixelRect& r,
              Change change) {
  // `out` is the pixel at the area's top left corner, so offsets count from there; where nothing
  // is shared the height is 0 and `change` isn't called.
  const PixelRect inside = Intersected(r, area);
  for (int y = inside.top; y < inside.top + inside.height; ++y)
    change(out + (y - area.top) * stride + (inside.left - area.left), inside.width);
}

}  // namespace

PixelRect Overlays::LineRect(const Segment& line) {
  const int x0 = std::min(line.x1, line.x2);
  const int y0 = std::min(line.y1, line.y2);
  // Both end points belong to the line, hence the + 1: x from 3 to 7 is 5 wide, and a level line
  // is 1 high.
  return {x0, y0, std::max(line.x1, line.x2) - x0 + 1, std::max(line.y1, line.y2) - y0 + 1};
}

void Overlays::SetBorderLines(const BorderLines& lines) {
  if (lines_) {
    if (*lines_ == lines) return;
    Changed(LineRect(lines_->line1));
    Changed(LineRect(lines_->line2));
  }
  lines_ = lines;
  Changed(LineRect(lines.line1));
  Changed(LineRect(lines.line2));
}

void Overlays::SetCursorBlockSize(int width, int height) {
  const PixelRect old = cursor_;
  cursor_.width = std::max(width, 0);
  cursor_.height = std::max(height, 0);
  // A hidden block moves or resizes silently; SetCursorBlockVisible reports its current place once
  // it is shown.
  if (cursorVisible_ && old != cursor_) {
    Changed(old);
    Changed(cursor_);
  }
}

void Overlays::MoveCursorBlock(int left, int top) {
  const PixelRect old = cursor_;
  cursor_.left = left;
  cursor_.top = top;
  if (cursorVisible_ && old != cursor_) {
    Changed(old);
    Changed(cursor_);
  }
}

void Overlays::SetCursorBlockVisible(bool visible) {
  if (cursorVisible_ == visible) return;
  cursorVisible_ = visible;
  Changed(cursor_);
}

void Overlays::SetSelectionBlocks(std::span<const PixelRect> blocks) {
  // Lengths and order count too: the same blocks in another order are a change.
  if (std::equal(blocks.begin(), blocks.end(), selection_.begin(), selection_.end())) return;
  // Only what changed is repainted: the old blocks and the new.
  for (const PixelRect& r : selection_)
    Changed(r);
  selection_.assign(blocks.begin(), blocks.end());
  for (const PixelRect& r : selection_)
    Changed(r);
}

std::vector<PixelRect> Overlays::InvertedAreas() const {
  const PixelRect client{0, 0, image_.Width(), image_.Height()};
  std::vector<PixelRect> areas;
  for (const PixelRect& r : selection_) {
    // Areas aren't merged, so a pixel under two of them is inverted twice: 40 becomes 215, then 40
    // again.
    const PixelRect part = image_.DeviceRect(Intersected(r, client));
    if (!IsEmpty(part)) areas.push_back(part);
  }
  // Last, over the selection: where both lie, the block inverts the selection's inversion.
  if (cursorVisible_) {
    const PixelRect block = image_.DeviceRect(Intersected(cursor_, client));
    if (!IsEmpty(block)) areas.push_back(block);
  }
  return areas;
}

void Overlays::Compose(const PixelRect& area, std::uint8_t* out, std::ptrdiff_t stride) const {
  if (IsEmpty(area)) return;
  EachLine(area, out, stride, area, [](std::uint8_t* line, int width) {
    std::memset(line, 0, static_cast<std::size_t>(width));
  });
  const GreyImage& pixels = image_.Pixels();
  if (!pixels.Null()) {
    const PixelRect client = image_.DeviceRect({0, 0, image_.Width(), image_.Height()});
    // Clipped to the image as well as the client, which keeps the copy below within a line.
    const PixelRect shown =
        Intersected(Intersected(area, client), {0, 0, pixels.Width(), pixels.Height()});
    for (int y = shown.top; y < shown.top + shown.height; ++y) {
      const int line = (image_.RingTop() + y) % pixels.Height();
      std::memcpy(out + (y - area.top) * stride + (shown.left - area.left),
                  pixels.Line(line) + shown.left, static_cast<std::size_t>(shown.width));
    }
  }
  if (lines_) {
    const auto fill = [](std::uint8_t* line, int width) {
      std::memset(line, kLineGrey, static_cast<std::size_t>(width));
    };
    for (const Segment& s : {lines_->line1, lines_->line2}) {
      if (s.x1 == s.x2 || s.y1 == s.y2) {
        EachLine(area, out, stride, image_.DeviceRect(LineRect(s)), fill);
        continue;
      }
      // A sloping line, which the calculator never places, a client pixel at a time.
      const int dx = std::abs(s.x2 - s.x1);
      const int dy = -std::abs(s.y2 - s.y1);
      const int sx = s.x1 < s.x2 ? 1 : -1;
      const int sy = s.y1 < s.y2 ? 1 : -1;
      int error = dx + dy;
      for (int x = s.x1, y = s.y1;;) {
        EachLine(area, out, stride, image_.DeviceRect({x, y, 1, 1}), fill);
        if (x == s.x2 && y == s.y2) break;
        // Taken once, so both tests judge the same error and one pass may step both ways. From (0,
        // 0) to (3, 1) the error starts at 2, and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
        const int twice = 2 * error;
        if (twice >= dy) {
          error += dy;
          x += sx;
        }
        if (twice <= dx) {
          error += dx;
          y += sy;
        }
      }
    }
  }
  // Must come last, so that the border lines are inverted along with the image.
  for (const PixelRect& inverted : InvertedAreas()) {
    EachLine(area, out, stride, inverted, [](std::uint8_t* line, int width) {
      for (int x = 0; x < width; ++x)
        line[x] = static_cast<std::uint8_t>(255 - line[x]);
    });
  }
}

}  // namespace kalvoro
