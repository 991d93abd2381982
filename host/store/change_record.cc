#include "store/change_record.h"

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "store/store_error.h"

namespace qantel::store {
namespace {

constexpr std::uint32_t kRecordMagic = 0x31524a51;  // "QJR1"

// Reads little-endian u32s from a span, remembering whether it ran short.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t U32() {
    if (bytes_.size() - at_ < 4) {
      short_ = true;
      at_ = bytes_.size();
      return 0;
    }
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[at_ + i];
    at_ += 4;
    return v;
  }
  std::span<const std::uint8_t> Bytes(std::size_t n) {
    if (bytes_.size() - at_ < n) {
      short_ = true;
      at_ = bytes_.size();
      return {};
    }
    auto out = bytes_.subspan(at_, n);
    at_ += n;
    return out;
  }
  bool ok() const { return !short_; }
  bool done() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool short_ = false;
};

struct Parsed {
  std::uint32_t size;
  std::span<const std::uint8_t> counters;
  std::uint32_t ranges;
  Reader rest;
};

Parsed Parse(std::span<const std::uint8_t> record) {
  Reader r(record);
  r.U32();  // magic, checked by SplitBatch
  std::uint32_t size = r.U32();
  auto counters = r.Bytes(r.U32());
  std::uint32_t ranges = r.U32();
  return {size, counters, ranges, r};
}

bool IsCounters(const nlohmann::json& json) {
  if (!json.is_object()) return false;
  for (const auto& [name, value] : json.items()) {
    if (!value.is_number_integer() || name.empty() || name.size() > 64) return false;
  }
  return true;
}

bool WellFormed(std::span<const std::uint8_t> record, std::size_t max_size) {
  Reader r(record);
  if (r.U32() != kRecordMagic) return false;
  std::uint32_t size = r.U32();
  auto counters = r.Bytes(r.U32());
  std::uint32_t ranges = r.U32();
  if (!r.ok() || size > max_size) return false;
  auto json = nlohmann::json::parse(counters.begin(), counters.end(), nullptr, false);
  if (json.is_discarded() || !IsCounters(json)) return false;
  for (std::uint32_t i = 0; i < ranges; ++i) {
    std::uint64_t offset = r.U32();
    std::uint32_t length = r.U32();
    r.Bytes(length);
    if (!r.ok() || offset + length > max_size) return false;
  }
  return r.done();
}

}  // namespace

Result<std::vector<std::span<const std::uint8_t>>> SplitBatch(std::span<const std::uint8_t> body,
                                                               std::size_t max_size) {
  std::vector<std::span<const std::uint8_t>> records;
  Reader r(body);
  while (!r.done()) {
    auto record = r.Bytes(r.U32());
    if (!r.ok() || !WellFormed(record, max_size)) return Error{kInvalidInput};
    records.push_back(record);
  }
  if (records.empty()) return Error{kInvalidInput};
  return records;
}

void ApplyRecord(std::vector<std::uint8_t>& image, std::span<const std::uint8_t> record) {
  Parsed p = Parse(record);
  for (std::uint32_t i = 0; i < p.ranges; ++i) {
    std::size_t offset = p.rest.U32();
    auto bytes = p.rest.Bytes(p.rest.U32());
    if (image.size() < offset + bytes.size()) image.resize(offset + bytes.size());
    std::memcpy(image.data() + offset, bytes.data(), bytes.size());
  }
  image.resize(p.size);
}

Counters CountersOf(std::span<const std::uint8_t> record) {
  Parsed p = Parse(record);
  Counters out;
  auto json = nlohmann::json::parse(p.counters.begin(), p.counters.end(), nullptr, false);
  if (json.is_object()) {
    for (const auto& [name, value] : json.items()) {
      if (value.is_number_integer()) out[name] = value.get<std::int64_t>();
    }
  }
  return out;
}

void RaiseCounters(Counters& into, const Counters& from) {
  for (const auto& [name, value] : from) {
    auto [it, added] = into.emplace(name, value);
    if (!added) it->second = std::max(it->second, value);
  }
}

}  // namespace qantel::store
