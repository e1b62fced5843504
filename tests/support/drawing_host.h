// A window host without a toolkit whose canvas is the drawing layer's client image over
// synthetic glyphs: a calculator can run on it and its pixels can be read.
#pragma once

#include <cstdint>
#include <string>

#include "drawing/client_image.h"
#include "screen/window_host.h"
#include "synthetic_glyphs.h"

namespace kalvoro {

// Device line y of an image, wherever its ring of lines has turned.
inline const std::uint8_t* ImageLine(const ClientImage& image, int y) {
  const GreyImage& pixels = image.Pixels();
  return pixels.Line((image.RingTop() + y) % pixels.Height());
}

// The first device pixel where two images differ, as "x,y", or "" where they are the same.
inline std::string FirstDifference(const ClientImage& a, const ClientImage& b) {
  const GreyImage& pa = a.Pixels();
  const GreyImage& pb = b.Pixels();
  if (pa.Width() != pb.Width() || pa.Height() != pb.Height()) return "size";
  for (int y = 0; y < pa.Height(); ++y) {
    const std::uint8_t* la = ImageLine(a, y);
    const std::uint8_t* lb = ImageLine(b, y);
    for (int x = 0; x < pa.Width(); ++x) {
      if (la[x] != lb[x]) return std::to_string(x) + "," + std::to_string(y);
    }
  }
  return "";
}

class DrawingHost : public WindowHost {
 public:
  DrawingHost(int width, int height, double scale) : glyphs(scale), image(glyphs, scale) {
    SetClientSize(width, height);
  }

  // The client as a user resizing the window leaves it; the calculator is told by its owner.
  void SetClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    image.Resize(width, height);
  }

  // CellCanvas
  void SetCellGeometry(const CellGeometry& geometry) override { image.SetCellGeometry(geometry); }
  void DrawCells(CellPosition first, std::span<const std::int16_t> codes) override {
    image.DrawCells(first, codes);
  }
  void MoveRowsUp(GridSize grid, int rows) override { image.MoveRowsUp(grid, rows); }
  void ClearImage() override { image.FillClient(); }
  std::span<const std::uint64_t> HeldRowRevisions() const override {
    return image.HeldRowRevisions();
  }
  void DrawRow(int row, std::uint64_t revision, std::span<const std::int16_t> codes) override {
    image.DrawRow(row, revision, codes);
  }

  // WindowOverlays: drawn above the image by a front end, so not here.
  void SetBorderLines(const BorderLines&) override {}
  void SetCursorBlockSize(int, int) override {}
  void MoveCursorBlock(int, int) override {}
  void SetCursorBlockVisible(bool) override {}
  void SetSelectionBlocks(std::span<const PixelRect>) override {}

  // WindowFrame: frameless, 15 twips a pixel.
  void SetTitle(const std::u16string&) override {}
  int ClientWidth() const override { return clientWidth_; }
  int ClientHeight() const override { return clientHeight_; }
  WindowState GetWindowState() const override { return WindowState::Normal; }
  void SetWindowState(WindowState) override {}
  int OuterWidthTwips() const override { return clientWidth_ * 15; }
  int OuterHeightTwips() const override { return clientHeight_ * 15; }
  int LeftTwips() const override { return 0; }
  int TopTwips() const override { return 0; }
  void SetOuterWidthTwips(int twips) override { SetClientSize(twips / 15, clientHeight_); }
  void SetOuterHeightTwips(int twips) override { SetClientSize(clientWidth_, twips / 15); }
  void SetLeftTwips(int) override {}
  void SetTopTwips(int) override {}

  void SetTimerEnabled(bool) override {}
  InputMethodStatus GetInputMethodStatus() const override { return InputMethodStatus::Off; }
  void YieldToPendingEvents() override {}
  void EndProgram() override {}
  void ScheduleSettingsSave() override {}

  SyntheticGlyphs glyphs;
  ClientImage image;

 private:
  int clientWidth_ = 0;
  int clientHeight_ = 0;
};

}  // namespace kalvoro
