// Change records as the page writes them (store/change_record.h), for tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qantel::testing {

using Bytes = std::vector<std::uint8_t>;

inline void PutU32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One record: the file's new length, the counters (a JSON object) and writes.
inline Bytes ChangeRecord(std::uint32_t size, const std::string& counters,
                          const std::vector<std::pair<std::uint32_t, Bytes>>& writes) {
  Bytes out;
  PutU32(out, 0x31524a51);
  PutU32(out, size);
  PutU32(out, static_cast<std::uint32_t>(counters.size()));
  out.insert(out.end(), counters.begin(), counters.end());
  PutU32(out, static_cast<std::uint32_t>(writes.size()));
  for (const auto& [offset, bytes] : writes) {
    PutU32(out, offset);
    PutU32(out, static_cast<std::uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

inline Bytes Batch(const std::vector<Bytes>& records) {
  Bytes out;
  for (const Bytes& r : records) {
    PutU32(out, static_cast<std::uint32_t>(r.size()));
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// A shop's n-th change, as a test model: it writes 24 bytes of value n at
// n * 97 (growing the file when that lies past its end) and sets the
// invoice counter to n. Apply gives the image it leads to.
struct ModelChange {
  static constexpr std::uint32_t kWidth = 24;
  static Bytes Record(std::uint32_t n, std::size_t size_before) {
    std::uint32_t at = n * 97;
    std::uint32_t size = std::max<std::uint32_t>(static_cast<std::uint32_t>(size_before), at + kWidth);
    return ChangeRecord(size, "{\"invoice\":" + std::to_string(n) + "}",
                        {{at, Bytes(kWidth, static_cast<std::uint8_t>(n))}});
  }
  static void Apply(Bytes& image, std::uint32_t n) {
    std::uint32_t at = n * 97;
    if (image.size() < at + kWidth) image.resize(at + kWidth);
    std::memset(image.data() + at, static_cast<int>(n & 0xff), kWidth);
  }
};

}  // namespace qantel::testing
