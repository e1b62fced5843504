#include "calc/random.h"

namespace kalvoro {

float RandomGenerator::Next() {
  // Unsigned arithmetic wraps modulo 2^32, and 2^24 divides 2^32, so masking gives mod 2^24.
  state_ = (state_ * 1140671485u + 12820163u) & kModulusMask;
  return static_cast<float>(state_) / 16777216.0f;
}

}  // namespace kalvoro
