#include "store/journal_file.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/file_io.h"
#include "store/sealed_file.h"

namespace qantel::store {
namespace {

constexpr std::string_view kJournalMagic = "QTJN1\n";
constexpr std::string_view kHeaderLabel = "JH";
constexpr std::string_view kRecordLabel = "JR";
constexpr std::size_t kRecordHead = 4 + 8 + 8;

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint64_t GetLe(std::span<const std::uint8_t> bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) v = (v << 8) | bytes[i];
  return v;
}

std::string RecordLabel(const BaseId& base, std::span<const std::uint8_t> head) {
  std::string label(kRecordLabel);
  label.append(base.begin(), base.end());
  label.append(head.begin(), head.end());
  return label;
}

}  // namespace

std::optional<BaseId> BaseIdOf(std::span<const std::uint8_t> sealed) {
  if (sealed.size() < kSealedOverhead) return std::nullopt;
  BaseId id;
  std::copy_n(sealed.begin() + kSealedMagic.size(), id.size(), id.begin());
  return id;
}

std::vector<std::uint8_t> JournalHeader(const platform::AesGcm& cipher, const BaseId& base,
                                        std::uint64_t base_sequence, const Counters& marks) {
  std::vector<std::uint8_t> plain(base.begin(), base.end());
  PutU64(plain, base_sequence);
  std::string json = nlohmann::json(marks).dump();
  plain.insert(plain.end(), json.begin(), json.end());
  auto sealed = Seal(cipher, kHeaderLabel, plain);
  std::vector<std::uint8_t> out(kJournalMagic.begin(), kJournalMagic.end());
  if (!sealed) return {};  // no random bytes: an empty header, which the caller refuses
  PutU32(out, static_cast<std::uint32_t>(sealed->size()));
  out.insert(out.end(), sealed->begin(), sealed->end());
  return out;
}

std::vector<std::uint8_t> SealRecord(const platform::AesGcm& cipher, const BaseId& base,
                                     std::uint64_t sequence, std::int64_t time_ms,
                                     std::span<const std::uint8_t> change) {
  std::vector<std::uint8_t> out;
  out.reserve(kRecordHead + kSealedOverhead + change.size());
  PutU32(out, static_cast<std::uint32_t>(kSealedOverhead + change.size()));
  PutU64(out, sequence);
  PutU64(out, static_cast<std::uint64_t>(time_ms));
  auto sealed = Seal(cipher, RecordLabel(base, out), change);
  if (!sealed) return {};
  out.insert(out.end(), sealed->begin(), sealed->end());
  return out;
}

Result<std::optional<Journal>> ReadJournal(const platform::AesGcm& cipher,
                                           const std::filesystem::path& path) {
  auto read = ReadWholeFile(path);
  if (!read) return Error{read.error()};
  if (!read->has_value()) return std::optional<Journal>();
  std::span<const std::uint8_t> bytes(**read);
  const std::size_t head = kJournalMagic.size() + 4;
  if (bytes.size() < head ||
      !std::equal(kJournalMagic.begin(), kJournalMagic.end(), bytes.begin())) {
    return std::optional<Journal>();
  }
  std::size_t header_size = GetLe(bytes.subspan(kJournalMagic.size(), 4));
  if (bytes.size() - head < header_size) return std::optional<Journal>();
  auto plain = OpenSealed(cipher, kHeaderLabel, bytes.subspan(head, header_size));
  if (!plain || plain->size() < 20) return std::optional<Journal>();
  Journal journal;
  journal.path = path;
  std::copy_n(plain->begin(), journal.base.size(), journal.base.begin());
  journal.base_sequence = GetLe(std::span(*plain).subspan(12, 8));
  auto marks = nlohmann::json::parse(plain->begin() + 20, plain->end(), nullptr, false);
  if (marks.is_object()) {
    for (const auto& [name, value] : marks.items()) {
      if (value.is_number_integer()) journal.marks[name] = value.get<std::int64_t>();
    }
  }
  std::size_t at = head + header_size;
  std::uint64_t expected = journal.base_sequence + 1;
  while (bytes.size() - at >= kRecordHead) {
    auto record_head = bytes.subspan(at, kRecordHead);
    std::size_t size = GetLe(record_head.first(4));
    std::uint64_t sequence = GetLe(record_head.subspan(4, 8));
    if (sequence != expected || bytes.size() - at - kRecordHead < size) break;
    auto change = OpenSealed(cipher, RecordLabel(journal.base, record_head),
                             bytes.subspan(at + kRecordHead, size));
    if (!change) break;
    journal.records.push_back(
        {sequence, static_cast<std::int64_t>(GetLe(record_head.subspan(12, 8))), std::move(*change)});
    at += kRecordHead + size;
    ++expected;
  }
  journal.good_length = at;
  journal.tail_dropped = at != bytes.size();
  return std::optional(std::move(journal));
}

}  // namespace qantel::store
