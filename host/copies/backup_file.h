// The shop's backup file (".qantelbak"), written by the host for the
// automatic copies: the same format the page writes and reads.
//   "RAREDID1" | salt (16) | nonce (12) | AES-256-GCM(image) | tag (16)
// The 36-byte header is the additional data; the key is Argon2id of the
// password's UTF-8 bytes with the salt (3 passes, 64 MiB, 1 lane, 32 bytes).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace qantel::copies {

inline constexpr std::string_view kBackupMagic = "RAREDID1";
inline constexpr std::size_t kBackupHeaderSize = 36;
inline constexpr std::size_t kMinBackupPassword = 8;  // characters

// Fails with "invalid input" for an empty image and a password of fewer
// than 8 characters (or not UTF-8), and with a short text when Argon2, the
// random generator or OpenSSL fails. Takes a few hundred milliseconds and
// 64 MiB: run it off the window's thread.
Result<std::vector<std::uint8_t>> EncryptBackup(std::span<const std::uint8_t> image,
                                                std::string_view password);

// The password's length in characters (code points); 0 when not UTF-8.
std::size_t PasswordLength(std::string_view password);

}  // namespace qantel::copies
