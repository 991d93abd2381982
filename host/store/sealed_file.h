// The sealed file format of the database file and of every snapshot:
//   magic "QTDB1\n" (6) | nonce (12) | AES-256-GCM ciphertext (n) | tag (16)
// The purpose label is authenticated but not stored, so a file opens only
// under the name it was written for.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/aes_gcm.h"
#include "store/file_io.h"

namespace qantel::store {

inline constexpr std::string_view kSealedMagic = "QTDB1\n";
inline constexpr std::size_t kSealedOverhead = 34;
// Purpose labels: the database file's, and the snapshot prefix + the day.
inline constexpr std::string_view kDatabaseLabel = "DB";
inline constexpr std::string_view kSnapshotPrefix = "SNAP:";
static_assert(kDatabaseLabel.size() == 2 && kSnapshotPrefix.size() == 5);

std::string SnapshotLabel(std::string_view day);

// Fails with "invalid input" when no random nonce is available.
Result<std::vector<std::uint8_t>> Seal(const platform::AesGcm& cipher,
                                       std::string_view label,
                                       std::span<const std::uint8_t> image);

// Seals image into file in one pass, a piece at a time: each piece is
// encrypted while the disk takes the one before, and no sealed copy of the
// whole image is held. The bytes written are those Seal gives for the same
// nonce. "invalid input" without random bytes; "io: " when a write fails.
// nonce, when given, receives the file's nonce.
Status SealInto(const platform::AesGcm& cipher, std::string_view label,
                std::span<const std::uint8_t> image, NewFile& file,
                std::array<std::uint8_t, platform::kGcmNonceSize>* nonce = nullptr);

// Fails with the damaged text for a short file, a wrong magic or a failed
// authentication; the image is released only after the tag checked out.
Result<std::vector<std::uint8_t>> OpenSealed(
    const platform::AesGcm& cipher, std::string_view label,
    std::span<const std::uint8_t> sealed);
// The same, decrypting in the sealed bytes' own buffer, which becomes the
// image: a large file is then held once, not twice.
Result<std::vector<std::uint8_t>> OpenSealed(
    const platform::AesGcm& cipher, std::string_view label,
    std::vector<std::uint8_t>&& sealed);

// nullopt when the file does not exist; "io: " on a read failure.
Result<std::optional<std::vector<std::uint8_t>>> ReadSealed(
    const platform::AesGcm& cipher, const std::filesystem::path& path,
    std::string_view label);

}  // namespace qantel::store
