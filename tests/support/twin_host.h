// A host whose every drawing call also goes to a reference that draws every cell and holds no
// row, so that the pictures of a host that skips can be compared with drawing everything.
//
// `Host` is a window host whose canvas skips cells and rows; `Reference` is a canvas of the same
// kind that is told to draw every cell. The reference lives beside the twin, so that a test can
// give it whatever it is built from (the glyphs it draws with) and read it directly.
#pragma once

#include <cstdint>
#include <span>

#include "screen/window_host.h"

namespace kalvoro {

template <typename Host, typename Reference>
class TwinHost : public Host {
 public:
  TwinHost(Reference& every, int width, int height, double scale)
      : Host(width, height, scale), every_(every) {
    every_.SetDrawEveryCell(true);
    every_.Resize(width, height);
  }

  void Resize(int width, int height) {
    this->SetClientSize(width, height);
    every_.Resize(width, height);
  }

  void SetCellGeometry(const CellGeometry& geometry) override {
    Host::SetCellGeometry(geometry);
    every_.SetCellGeometry(geometry);
  }
  void DrawCells(CellPosition first, std::span<const std::int16_t> codes) override {
    Host::DrawCells(first, codes);
    every_.DrawCells(first, codes);
  }
  void MoveRowsUp(GridSize grid, int rows) override {
    Host::MoveRowsUp(grid, rows);
    every_.MoveRowsUp(grid, rows);
  }
  void ClearImage() override {
    Host::ClearImage();
    every_.FillClient();
  }
  // The reference holds nothing, so every row is handed to both at every redraw: the skipping
  // canvas decides alone what of it to draw.
  std::span<const std::uint64_t> HeldRowRevisions() const override {
    return every_.HeldRowRevisions();
  }
  void DrawRow(int row, std::uint64_t revision, std::span<const std::int16_t> codes) override {
    Host::DrawRow(row, revision, codes);
    every_.DrawRow(row, revision, codes);
  }

  // The elements above the image go to the reference too where it draws them.
  void SetBorderLines(const BorderLines& lines) override {
    Host::SetBorderLines(lines);
    if constexpr (requires { every_.SetBorderLines(lines); }) every_.SetBorderLines(lines);
  }
  void SetCursorBlockSize(int width, int height) override {
    Host::SetCursorBlockSize(width, height);
    if constexpr (requires { every_.SetCursorBlockSize(width, height); }) {
      every_.SetCursorBlockSize(width, height);
    }
  }
  void MoveCursorBlock(int left, int top) override {
    Host::MoveCursorBlock(left, top);
    if constexpr (requires { every_.MoveCursorBlock(left, top); })
      every_.MoveCursorBlock(left, top);
  }
  void SetCursorBlockVisible(bool visible) override {
    Host::SetCursorBlockVisible(visible);
    if constexpr (requires { every_.SetCursorBlockVisible(visible); }) {
      every_.SetCursorBlockVisible(visible);
    }
  }

 private:
  Reference& every_;
};

}  // namespace kalvoro
