#include "platform/aes_gcm.h"

#include <algorithm>
#include <climits>

namespace qantel::platform {
namespace {

// EVP takes int lengths: feed large buffers in pieces.
constexpr std::size_t kChunk = std::size_t{1} << 28;

}  // namespace

Result<AesGcm> AesGcm::Create(std::span<const std::uint8_t> key) {
  if (key.size() != kAesKeySize) return Error{"AES-256 key must be 32 bytes"};
  Ctx enc(EVP_CIPHER_CTX_new());
  Ctx dec(EVP_CIPHER_CTX_new());
  if (!enc || !dec ||
      EVP_EncryptInit_ex(enc.get(), EVP_aes_256_gcm(), nullptr, key.data(),
                         nullptr) != 1 ||
      EVP_DecryptInit_ex(dec.get(), EVP_aes_256_gcm(), nullptr, key.data(),
                         nullptr) != 1) {
    return Error{"AES-256-GCM is not available"};
  }
  return AesGcm(std::move(enc), std::move(dec));
}

std::unique_ptr<AesGcm::Encryption> AesGcm::StartEncryption(
    std::span<const std::uint8_t, kGcmNonceSize> nonce,
    std::span<const std::uint8_t> aad) const {
  Ctx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  if (!ctx || EVP_CIPHER_CTX_copy(ctx.get(), encrypt_.get()) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, nullptr, nonce.data()) !=
          1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad.data(),
                        static_cast<int>(aad.size())) != 1) {
    return nullptr;
  }
  return std::unique_ptr<Encryption>(new Encryption(std::move(ctx)));
}

bool AesGcm::Encryption::Update(std::span<const std::uint8_t> plain,
                                std::uint8_t* out) {
  int len = 0;
  for (std::size_t at = 0; at < plain.size(); at += kChunk) {
    int n = static_cast<int>(std::min(kChunk, plain.size() - at));
    if (EVP_EncryptUpdate(ctx_.get(), out + at, &len, plain.data() + at, n) !=
        1)
      return false;
  }
  return true;
}

bool AesGcm::Encryption::Finish(std::span<std::uint8_t, kGcmTagSize> tag) {
  // GCM is a stream mode: Final writes no bytes.
  std::uint8_t none[16];
  int len = 0;
  return EVP_EncryptFinal_ex(ctx_.get(), none, &len) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagSize,
                             tag.data()) == 1;
}

bool AesGcm::Encrypt(std::span<const std::uint8_t, kGcmNonceSize> nonce,
                     std::span<const std::uint8_t> aad,
                     std::span<const std::uint8_t> plain, std::uint8_t* out,
                     std::span<std::uint8_t, kGcmTagSize> tag) const {
  auto encryption = StartEncryption(nonce, aad);
  return encryption && encryption->Update(plain, out) && encryption->Finish(tag);
}

bool AesGcm::Decrypt(std::span<const std::uint8_t, kGcmNonceSize> nonce,
                     std::span<const std::uint8_t> aad,
                     std::span<const std::uint8_t> cipher, std::uint8_t* out,
                     std::span<const std::uint8_t, kGcmTagSize> tag) const {
  Ctx ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  if (!ctx || EVP_CIPHER_CTX_copy(ctx.get(), decrypt_.get()) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, nullptr, nonce.data()) !=
          1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad.data(),
                        static_cast<int>(aad.size())) != 1) {
    return false;
  }
  for (std::size_t at = 0; at < cipher.size(); at += kChunk) {
    int n = static_cast<int>(std::min(kChunk, cipher.size() - at));
    if (EVP_DecryptUpdate(ctx.get(), out + at, &len, cipher.data() + at, n) !=
        1)
      return false;
  }
  // The tag is set before Final, which verifies it.
  return EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagSize,
                             const_cast<std::uint8_t*>(tag.data())) == 1 &&
         EVP_DecryptFinal_ex(ctx.get(), out + cipher.size(), &len) == 1;
}

}  // namespace qantel::platform
