#include "copies/backup_file.h"

#include <argon2.h>

#include <algorithm>
#include <array>

#include <openssl/crypto.h>

#include "common/utf8.h"
#include "platform/aes_gcm.h"
#include "platform/random.h"

namespace qantel::copies {
namespace {

constexpr std::uint32_t kPasses = 3;
constexpr std::uint32_t kMemoryKib = 65536;
constexpr std::uint32_t kLanes = 1;
constexpr std::size_t kSaltSize = 16;

}  // namespace

std::size_t PasswordLength(std::string_view password) {
  if (!IsValidUtf8(password)) return 0;
  return static_cast<std::size_t>(std::count_if(password.begin(), password.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // not a continuation byte
  }));
}

Result<std::vector<std::uint8_t>> EncryptBackup(std::span<const std::uint8_t> image,
                                                std::string_view password) {
  if (image.empty() || PasswordLength(password) < kMinBackupPassword) return Error{"invalid input"};
  std::vector<std::uint8_t> out(kBackupHeaderSize + image.size() + platform::kGcmTagSize);
  std::copy(kBackupMagic.begin(), kBackupMagic.end(), out.begin());
  std::span<std::uint8_t> salt(out.data() + kBackupMagic.size(), kSaltSize);
  std::span<std::uint8_t, platform::kGcmNonceSize> nonce(out.data() + kBackupMagic.size() + kSaltSize,
                                                         platform::kGcmNonceSize);
  if (!platform::RandomBytes(salt) || !platform::RandomBytes(nonce)) return Error{"no random bytes"};

  std::array<std::uint8_t, platform::kAesKeySize> key{};
  int derived = argon2id_hash_raw(kPasses, kMemoryKib, kLanes, password.data(), password.size(), salt.data(),
                                  salt.size(), key.data(), key.size());
  if (derived != ARGON2_OK) return Error{std::string("argon2: ") + argon2_error_message(derived)};
  auto cipher = platform::AesGcm::Create(key);
  OPENSSL_cleanse(key.data(), key.size());
  if (!cipher) return Error{cipher.error()};

  std::span<const std::uint8_t> header(out.data(), kBackupHeaderSize);
  std::span<std::uint8_t, platform::kGcmTagSize> tag(out.data() + out.size() - platform::kGcmTagSize,
                                                     platform::kGcmTagSize);
  if (!cipher->Encrypt(nonce, header, image, out.data() + kBackupHeaderSize, tag)) {
    return Error{"the encryption failed"};
  }
  return out;
}

}  // namespace qantel::copies
