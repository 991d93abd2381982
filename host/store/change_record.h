// The page's change records: what one committed transaction changed in the
// database file, as byte ranges, with the counters' values after it. The
// store applies them to an image without knowing what the bytes mean.
//   u32 "QJR1" | u32 file length | u32 n | n bytes of counters (JSON object
//   of integers) | u32 ranges | per range: u32 offset, u32 length, bytes
// All integers little-endian. A batch (the body of db_append) is records,
// each preceded by its u32 length.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

namespace qantel::store {

using Counters = std::map<std::string, std::int64_t>;

// The records of a batch, each checked to be well formed; "invalid input"
// otherwise. A record may not make the file longer than max_size.
Result<std::vector<std::span<const std::uint8_t>>> SplitBatch(std::span<const std::uint8_t> body,
                                                               std::size_t max_size);

// Applies a well-formed record to image: the ranges, then the new length.
void ApplyRecord(std::vector<std::uint8_t>& image, std::span<const std::uint8_t> record);

// The counters a well-formed record carries.
Counters CountersOf(std::span<const std::uint8_t> record);

// Raises every counter of into to at least the value in from.
void RaiseCounters(Counters& into, const Counters& from);

}  // namespace qantel::store
