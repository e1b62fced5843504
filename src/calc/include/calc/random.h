// The pseudo-random sequence behind Rnd: a 24-bit linear congruential generator. Nothing seeds
// it, so every run draws the same numbers.
#pragma once

#include <cstdint>

namespace kalvoro {

class RandomGenerator {
 public:
  // The next number of the sequence, from 0 up to but not including 1.
  float Next();

 private:
  static constexpr std::uint32_t kModulusMask = (1u << 24) - 1;
  std::uint32_t state_ = 327680;
};

}  // namespace kalvoro
