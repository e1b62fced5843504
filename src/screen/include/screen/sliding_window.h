// A run of elements that drops some from its front and takes as many at its back without moving
// the rest: it lies in a buffer with room after it, slides forward into that room, and moves back
// to the buffer's start only once the room is used up. With room for k slides, a slide costs its
// step plus, amortised, a k-th of the run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace kalvoro {

template <typename T>
class SlidingWindow {
 public:
  // `size` elements of `value`, with `room` more in the buffer to slide into.
  void Assign(std::size_t size, std::size_t room, const T& value) {
    buffer_.assign(size + room, value);
    start_ = 0;
    size_ = size;
  }

  std::size_t size() const { return size_; }
  T* data() { return buffer_.data() + start_; }
  const T* data() const { return buffer_.data() + start_; }
  std::span<T> Live() { return {data(), size_}; }
  std::span<const T> Live() const { return {data(), size_}; }
  T& operator[](std::size_t index) { return buffer_[start_ + index]; }
  const T& operator[](std::size_t index) const { return buffer_[start_ + index]; }

  // The first `step` elements go; the last `step` are whatever the buffer held there, for the
  // caller to write.
  void Slide(std::size_t step) {
    if (step >= size_) {
      start_ = 0;
      return;
    }
    if (start_ + step + size_ > buffer_.size()) {
      const auto from = buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + step);
      std::copy(from, from + static_cast<std::ptrdiff_t>(size_ - step), buffer_.begin());
      start_ = 0;
    } else {
      start_ += step;
    }
  }

 private:
  std::vector<T> buffer_;
  std::size_t start_ = 0;
  std::size_t size_ = 0;
};

}  // namespace kalvoro
