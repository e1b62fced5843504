// The elements above the client image (the two border lines, the selection's blocks and the
// cursor block) and how they compose over it, in grey, so every front end shows one picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "drawing/client_image.h"
#include "screen/window_host.h"

namespace kalvoro {

// The lines show once placed. The block starts visible, 0 x 0 pixels at (0, 0); while visible
// it inverts what lies under it, lines and selection included. The selection's blocks, which do
// not overlap, invert what lies under them, lines included. Coordinates are client pixels.
class Overlays {
 public:
  // The grey of Line1 and Line2.
  static constexpr std::uint8_t kLineGrey = 192;

  // Changes are reported through `image`'s change listener, and client pixels map to device
  // pixels as the image maps them; `image` outlives the overlays.
  explicit Overlays(const ClientImage& image) : image_(image) {}

  void SetBorderLines(const BorderLines& lines);
  const std::optional<BorderLines>& Lines() const { return lines_; }
  void SetCursorBlockSize(int width, int height);
  void MoveCursorBlock(int left, int top);
  void SetCursorBlockVisible(bool visible);
  bool CursorBlockVisible() const { return cursorVisible_; }
  const PixelRect& CursorBlock() const { return cursor_; }
  void SetSelectionBlocks(std::span<const PixelRect> blocks);
  const std::vector<PixelRect>& SelectionBlocks() const { return selection_; }

  // The client pixels a line covers, both ends included.
  static PixelRect LineRect(const Segment& line);
  // The device rectangles, inside the client, where the selection and the cursor block invert
  // what lies under them.
  std::vector<PixelRect> InvertedAreas() const;
  // Writes the picture of the device rectangle `area` as the window shows it, one grey byte a
  // pixel, lines `stride` apart from `out`: the image where it is, black elsewhere, the lines,
  // the selection inverted and the cursor block inverting all of it.
  void Compose(const PixelRect& area, std::uint8_t* out, std::ptrdiff_t stride) const;

 private:
  void Changed(const PixelRect& r) const { image_.ReportChange(r); }

  const ClientImage& image_;
  std::optional<BorderLines> lines_;
  PixelRect cursor_;
  bool cursorVisible_ = true;
  std::vector<PixelRect> selection_;
};

}  // namespace kalvoro
