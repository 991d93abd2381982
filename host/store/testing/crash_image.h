// Images for the crash test: each one tells its own index, size and content,
// so a torn or mixed image is recognised.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qantel::testing {

inline std::size_t CrashImageSize(std::uint64_t index) {
  return 4096 + static_cast<std::size_t>((index * 7919) % 400000);
}

inline std::vector<std::uint8_t> CrashImage(std::uint64_t index) {
  std::vector<std::uint8_t> image(CrashImageSize(index));
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = i < 8 ? static_cast<std::uint8_t>(index >> (8 * i))
                     : static_cast<std::uint8_t>(index * 13 + i * 31);
  }
  return image;
}

// The index of a whole image, or nullopt for anything else.
inline std::optional<std::uint64_t> CrashImageIndex(
    const std::vector<std::uint8_t>& image) {
  if (image.size() < 8) return std::nullopt;
  std::uint64_t index = 0;
  for (int i = 0; i < 8; ++i) index |= std::uint64_t{image[i]} << (8 * i);
  if (image != CrashImage(index)) return std::nullopt;
  return index;
}

}  // namespace qantel::testing
