// A small asset table built the way the build step builds the real one.
#pragma once

#include <brotli/encode.h>

#include <deque>
#include <span>
#include <string>
#include <vector>

#include "assets/asset_table.h"

namespace qantel::assets::testing {

// Owns the paths and packed bytes that its table entries merely point to, so it must outlive every
// table taken from it.
class AssetFixture {
 public:
  void Add(std::string path, std::string content) {
    // A deque leaves its existing elements in place on push_back, which keeps earlier entries'
    // views and pointers valid.
    paths_.push_back(std::move(path));
    std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(content.size()) + 16);
    std::size_t size = packed.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                          content.size(), reinterpret_cast<const std::uint8_t*>(content.data()),
                          &size, packed.data());
    // Trimmed before the entry is made, as the entry records this length.
    packed.resize(size);
    data_.push_back(std::move(packed));
    entries_.push_back({paths_.back(), data_.back().data(), data_.back().size(), content.size()});
  }
  // Take the span after the last Add: growth of the vector may move the entries.
  std::span<const AssetEntry> table() const { return entries_; }

 private:
  std::deque<std::string> paths_;
  std::deque<std::vector<std::uint8_t>> data_;
  std::vector<AssetEntry> entries_;
};

}  // namespace qantel::assets::testing
