// The journal beside the database file: the change records committed since
// the image it belongs to (its base), each sealed under the database key.
//   header: "QTJN1\n" | u32 n | n bytes: sealed (label "JH") base identity
//           (the base file's 12-byte nonce) | u64 base sequence | counters JSON
//   record: u32 n | u64 sequence | u64 time (ms since 1970) | n bytes: the
//           change record sealed under the label "JR" + base identity + these
//           20 bytes
// Integers little-endian. A record opens only in its own place: its journal's
// base, its sequence number, its time. Reading stops at the first record that
// is short or does not open: a torn tail was never acknowledged.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "platform/aes_gcm.h"
#include "store/change_record.h"

namespace qantel::store {

// The identity of a base image: its sealed file's nonce. All zero for "no
// image" (a new shop's first journal).
using BaseId = std::array<std::uint8_t, platform::kGcmNonceSize>;

struct JournalRecord {
  std::uint64_t sequence;
  std::int64_t time_ms;
  std::vector<std::uint8_t> change;
};

struct Journal {
  std::filesystem::path path;
  BaseId base{};
  // The sequence number of the last change the base image holds; records
  // follow it one by one.
  std::uint64_t base_sequence = 0;
  // The highest counters acknowledged before the base was written.
  Counters marks;
  std::vector<JournalRecord> records;
  // Bytes of the header and the records that opened.
  std::uint64_t good_length = 0;
  // Bytes follow the good ones (a torn or damaged tail).
  bool tail_dropped = false;

  std::uint64_t last_sequence() const {
    return records.empty() ? base_sequence : records.back().sequence;
  }
};

// The base identity of a sealed file's bytes (its nonce); nullopt when too short.
std::optional<BaseId> BaseIdOf(std::span<const std::uint8_t> sealed);

std::vector<std::uint8_t> JournalHeader(const platform::AesGcm& cipher, const BaseId& base,
                                        std::uint64_t base_sequence, const Counters& marks);
std::vector<std::uint8_t> SealRecord(const platform::AesGcm& cipher, const BaseId& base,
                                     std::uint64_t sequence, std::int64_t time_ms,
                                     std::span<const std::uint8_t> change);

// nullopt when the file is missing or its header does not open; "io: " when
// it cannot be read.
Result<std::optional<Journal>> ReadJournal(const platform::AesGcm& cipher,
                                           const std::filesystem::path& path);

}  // namespace qantel::store
