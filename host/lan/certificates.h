// The LAN certificate authority and the server certificate of one LAN start.
//
// "lan-ca.key": the CA's P-256 key as PKCS#8 DER, protected for this user
// (platform data protection, the database key's entropy); made once.
// "lan-ca.crt": the CA certificate as DER, served and fingerprinted exactly
// as stored; rewritten only when missing or not a certificate of that key.
// Both are written through the store's replace-file procedure. The server
// key and certificate live in memory only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "lan/secret_bytes.h"
#include "platform/file_system.h"

namespace qantel::lan {

inline constexpr const char* kCaKeyFileName = "lan-ca.key";
inline constexpr const char* kCaCertFileName = "lan-ca.crt";

struct LanCertificates {
  std::vector<std::uint8_t> ca_der;
  std::string fingerprint;  // 16 upper-case hexadecimal digits
  std::vector<std::vector<std::uint8_t>> server_chain;  // server, CA
  SecretBytes server_key;  // PKCS#8 DER
};

// addresses: private IPv4 addresses (host byte order), ascending, unique,
// at least one; they become the server certificate's subject alternative
// names in that order. `now` is the moment of issue; the CA files are
// written through fs.
Result<LanCertificates> PrepareLanCertificates(
    const std::filesystem::path& data_dir, std::span<const std::uint32_t> addresses,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now(),
    platform::FileSystem& fs = platform::RealFileSystem());

// The first 8 bytes of SHA-256 over der, as 16 upper-case hexadecimal digits.
std::string CaFingerprint(std::span<const std::uint8_t> der);

// The stored CA key as PKCS#8 DER, made and stored when there is none.
Result<SecretBytes> LoadOrCreateCaKey(const std::filesystem::path& data_dir,
                                      platform::FileSystem& fs = platform::RealFileSystem());

}  // namespace qantel::lan
