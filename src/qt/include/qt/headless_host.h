// The calculator's window without a screen: the same client image and overlays as the real
// window, with size, state, timer and input method set by a script instead of a user. Given the
// available area of a screen, it keeps its place on it as the window does.
#pragma once

#include <QImage>

#include <functional>
#include <optional>
#include <string>

#include "frontend/frame_placement.h"
#include "frontend/twips.h"
#include "qt/client_canvas.h"
#include "screen/window_host.h"

namespace kalvoro {

class HeadlessWindowHost : public WindowHost {
 public:
  // The largest client side a picture is made for; no screen is this big.
  static constexpr int kMaxClientSide = kalvoro::kMaxClientSide;

  // `devicePixelRatio` is the screen's the pictures are made for, as the window's canvas has it.
  // With `availableArea`, the part of a screen a window may lie on, a place set from inside is
  // a whole pixel and is brought within the area by KeepOnScreen; without one it is kept as set.
  HeadlessWindowHost(int clientWidth, int clientHeight, qreal devicePixelRatio = 1.0,
                     std::optional<PixelRect> availableArea = std::nullopt);

  // --- What a script sets. ---
  void SetClientSize(int width, int height);
  // Called when the size changes from inside the calculator (the settings file's geometry), as a
  // window's resize event would be: only for a size that differs from the one it has.
  void SetResizeHandler(std::function<void()> handler) { resizeHandler_ = std::move(handler); }
  void SetInputMethodStatus(InputMethodStatus status) { inputMethodStatus_ = status; }
  // Brings the window within the available area after its place was set, as the window does once
  // the event that set it is over. The window has no frame: it is the client that is placed.
  void KeepOnScreen();

  // --- What a script reads. ---
  const std::u16string& Title() const { return title_; }
  bool Ended() const { return ended_; }
  bool TimerEnabled() const { return timerEnabled_; }
  bool CursorBlockVisible() const { return canvas_.CursorBlockVisible(); }
  QRect CursorBlockRect() const { return canvas_.CursorBlockRect(); }
  // The client area as the window shows it: image, border lines and cursor block.
  QImage Picture() const { return canvas_.Picture(); }
  const ClientCanvas& Canvas() const { return canvas_; }
  // The place in pixels.
  int Left() const { return StoredPixels(leftTwips_); }
  int Top() const { return StoredPixels(topTwips_); }

  // WindowHost
  void SetTitle(const std::u16string& title) override { title_ = title; }
  int ClientWidth() const override { return clientWidth_; }
  int ClientHeight() const override { return clientHeight_; }
  WindowState GetWindowState() const override { return state_; }
  void SetWindowState(WindowState state) override { state_ = state; }
  // The headless window has no frame: its outer size is the client's, 15 twips a pixel.
  int OuterWidthTwips() const override { return TwipsFromPixels(clientWidth_); }
  int OuterHeightTwips() const override { return TwipsFromPixels(clientHeight_); }
  int LeftTwips() const override { return leftTwips_; }
  int TopTwips() const override { return topTwips_; }
  void SetOuterWidthTwips(int twips) override;
  void SetOuterHeightTwips(int twips) override;
  void SetLeftTwips(int twips) override { leftTwips_ = Place(twips); }
  void SetTopTwips(int twips) override { topTwips_ = Place(twips); }
  // A script's settings are written when it closes or exits.
  void ScheduleSettingsSave() override {}
  void SetCellGeometry(const CellGeometry& geometry) override;
  void DrawCells(CellPosition first, std::span<const std::int16_t> codes) override {
    canvas_.DrawCells(first, codes);
  }
  void MoveRowsUp(GridSize grid, int rows) override { canvas_.MoveRowsUp(grid, rows); }
  void ClearImage() override { canvas_.FillClient(); }
  std::span<const std::uint64_t> HeldRowRevisions() const override {
    return canvas_.HeldRowRevisions();
  }
  void DrawRow(int row, std::uint64_t revision, std::span<const std::int16_t> codes) override {
    canvas_.DrawRow(row, revision, codes);
  }
  void SetBorderLines(const BorderLines& lines) override { canvas_.SetBorderLines(lines); }
  void SetCursorBlockSize(int width, int height) override;
  void MoveCursorBlock(int left, int top) override { canvas_.MoveCursorBlock(left, top); }
  void SetCursorBlockVisible(bool visible) override { canvas_.SetCursorBlockVisible(visible); }
  void SetSelectionBlocks(std::span<const PixelRect> blocks) override {
    canvas_.SetSelectionBlocks(blocks);
  }
  void SetTimerEnabled(bool enabled) override { timerEnabled_ = enabled; }
  // Nothing is ever queued: a script delivers one event at a time.
  void YieldToPendingEvents() override {}
  InputMethodStatus GetInputMethodStatus() const override { return inputMethodStatus_; }
  void EndProgram() override { ended_ = true; }

 private:
  void ResizeFromInside(int width, int height);
  // A place from inside: whole pixels on a screen, as set without one.
  int Place(int twips);

  ClientCanvas canvas_;
  std::optional<PixelRect> availableArea_;
  bool placeCheckPending_ = false;
  std::function<void()> resizeHandler_;
  // A stored size is never below one cell, as the real window's minimum size keeps it.
  int minimumClientWidth_ = 0;
  int minimumClientHeight_ = 0;
  int leftTwips_ = 1320;
  int topTwips_ = 2265;
  int clientWidth_;
  int clientHeight_;
  std::u16string title_;
  WindowState state_ = WindowState::Normal;
  bool timerEnabled_ = true;
  InputMethodStatus inputMethodStatus_ = InputMethodStatus::Off;
  bool ended_ = false;
};

}  // namespace kalvoro
