// AES-256-GCM with a 96-bit nonce and a 128-bit tag. The key schedule is
// built once; the key bytes are not kept, so callers may wipe theirs.
// Threads: an AesGcm is read-only once made, so its calls may run on any
// threads at once; an Encryption is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <openssl/evp.h>

#include "common/result.h"

namespace qantel::platform {

inline constexpr std::size_t kAesKeySize = 32;
inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;

class AesGcm {
 private:
  struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
  };
  using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

 public:
  // key must be kAesKeySize bytes.
  static Result<AesGcm> Create(std::span<const std::uint8_t> key);

  // One message encrypted in pieces, in order: Update as often as needed
  // (out receives plain.size() bytes; may equal plain.data()), then Finish.
  // False only when OpenSSL fails.
  class Encryption {
   public:
    bool Update(std::span<const std::uint8_t> plain, std::uint8_t* out);
    bool Finish(std::span<std::uint8_t, kGcmTagSize> tag);

   private:
    friend class AesGcm;
    explicit Encryption(Ctx ctx) : ctx_(std::move(ctx)) {}
    Ctx ctx_;
  };
  // Null when OpenSSL fails.
  std::unique_ptr<Encryption> StartEncryption(std::span<const std::uint8_t, kGcmNonceSize> nonce,
                                              std::span<const std::uint8_t> aad) const;

  // Encrypts plain into out (plain.size() bytes; may equal plain.data()) and
  // writes the tag. False only when OpenSSL fails.
  bool Encrypt(std::span<const std::uint8_t, kGcmNonceSize> nonce,
               std::span<const std::uint8_t> aad,
               std::span<const std::uint8_t> plain, std::uint8_t* out,
               std::span<std::uint8_t, kGcmTagSize> tag) const;

  // Decrypts into out and checks the tag (OpenSSL compares it in constant
  // time). False on a mismatch: out then holds no usable data and the caller
  // must discard it.
  bool Decrypt(std::span<const std::uint8_t, kGcmNonceSize> nonce,
               std::span<const std::uint8_t> aad,
               std::span<const std::uint8_t> cipher, std::uint8_t* out,
               std::span<const std::uint8_t, kGcmTagSize> tag) const;

 private:
  AesGcm(Ctx encrypt, Ctx decrypt)
      : encrypt_(std::move(encrypt)), decrypt_(std::move(decrypt)) {}

  // Keyed templates, copied for every message so that calls never share
  // state and the cipher stays read-only after start-up.
  Ctx encrypt_;
  Ctx decrypt_;
};

}  // namespace qantel::platform
