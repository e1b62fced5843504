// Boxes and text drawn into the image in client pixels, a black box held back so that a glyph
// drawn into it next goes in with it as one tile.
#pragma once

#include <string>

#include "cell_record.h"
#include "device_image.h"
#include "drawing/glyph_cache.h"
#include "held_ink.h"

namespace kalvoro {

// Drawing a cell is a black box and then one glyph inside it. The box is held back until the
// next operation: if that is a glyph that fits the box, box and glyph go into the image in one
// copy of a pre-drawn tile; anything else writes the box first. Everything that reads the image
// writes a held box first too, so the image is never seen without it.
class ImagePen {
 public:
  ImagePen(DeviceImage& image, CellRecord& record, HeldInk& ink, GlyphCache& glyphs)
      : image_(image), record_(record), ink_(ink), glyphs_(glyphs) {}

  // Holds a black box over the part of a client rectangle inside the image, after writing what
  // was pending; whether any of it is inside.
  bool HoldBox(int left, int top, int width, int height);
  bool HoldsBox() const { return heldWidth_ != 0; }
  // The held box's cells are no longer their codes' drawings.
  void ForgetUnderBox() {
    record_.ForgetDevice(heldX_, heldY_, heldX_ + heldWidth_, heldY_ + heldHeight_);
  }
  // Forgets the held box, for an image about to be filled over.
  void DropBox() { heldWidth_ = heldHeight_ = 0; }
  // Held ink and boxes go into the image in the order they were drawn: the spills, held only
  // by DrawCells, which writes any held box before it starts; then a box held after them.
  void WritePending() {
    if (ink_.Pending()) ink_.Write();
    if (heldWidth_ != 0) WriteBox();
  }
  // Draws a glyph into the held box as one tile, if its ink fits the box; whether it did.
  bool DrawOnHeldBox(int x, int y, char16_t unit);
  void DrawGlyphs(int x, int y, const std::u16string& text);
  void SetTextColor(TextColor color) { textColor_ = color; }

 private:
  void WriteBox();

  DeviceImage& image_;
  CellRecord& record_;
  HeldInk& ink_;
  GlyphCache& glyphs_;
  // A black box, in image pixels inside the image, not yet written; empty when none.
  int heldX_ = 0, heldY_ = 0, heldWidth_ = 0, heldHeight_ = 0;
  TextColor textColor_ = TextColor::Black;
};

}  // namespace kalvoro
