/*
 * Allocates zeroed pixels with aligned lines; an early return leaves the image null, its sizes 0.
 */
#include "drawing/grey_image.h"

#include <cstring>
#include <limits>
#include <new>

namespace kalvoro {

GreyImage::GreyImage(int width, int height) {
  if (width <= 0 || height <= 0) return;
  // Rounds up to whole alignment units: width 65 gives 128.
  const std::size_t stride =
      (static_cast<std::size_t>(width) + kLineAlign - 1) / kLineAlign * kLineAlign;
  const auto lines = static_cast<std::size_t>(height);
  // Dividing avoids overflow in the check itself.
  if (stride > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / lines) return;
  const std::size_t bytes = stride * lines;
  void* buffer = ::operator new[](bytes, std::align_val_t{kLineAlign}, std::nothrow);
  if (buffer == nullptr) return;
  std::memset(buffer, 0, bytes);
  bits_.reset(static_cast<std::uint8_t*>(buffer));
  width_ = width;
  height_ = height;
  stride_ = static_cast<std::ptrdiff_t>(stride);
}

// Memory from aligned new must be freed with the same alignment.
void GreyImage::Free::operator()(std::uint8_t* bits) const {
  ::operator delete[](bits, std::align_val_t{kLineAlign});
}

}  // namespace kalvoro
