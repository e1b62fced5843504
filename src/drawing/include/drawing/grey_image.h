// A grey image of one byte a pixel whose lines each start on a cache line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kalvoro {

// The lines start 64 bytes apart at least: the 32-byte stores that write four cells then never
// straddle two cache lines, which made a redraw of every cell a tenth slower.
class GreyImage {
 public:
  static constexpr std::size_t kLineAlign = 64;

  GreyImage() = default;
  // Black, the ends of the lines too. Null when there is no room or a side is not positive.
  GreyImage(int width, int height);

  bool Null() const { return bits_ == nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::ptrdiff_t Stride() const { return stride_; }
  std::uint8_t* Bits() { return bits_.get(); }
  const std::uint8_t* Bits() const { return bits_.get(); }
  std::uint8_t* Line(int y) { return bits_.get() + y * stride_; }
  const std::uint8_t* Line(int y) const { return bits_.get() + y * stride_; }

 private:
  struct Free {
    void operator()(std::uint8_t* bits) const;
  };
  std::unique_ptr<std::uint8_t[], Free> bits_;
  int width_ = 0;
  int height_ = 0;
  std::ptrdiff_t stride_ = 0;
};

}  // namespace kalvoro
