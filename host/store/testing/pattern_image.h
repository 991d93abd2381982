// Test images: a byte pattern per seed, so images of other seeds or sizes
// never compare equal.
#pragma once

#include <cstdint>
#include <vector>

namespace qantel::testing {

inline std::vector<std::uint8_t> PatternImage(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) {
    image[i] = static_cast<std::uint8_t>(seed * 31 + i * 7 + (i >> 11));
  }
  return image;
}

}  // namespace qantel::testing
