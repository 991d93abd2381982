#include "store/sealed_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <openssl/crypto.h>

#include "platform/random.h"
#include "store/file_io.h"
#include "store/store_error.h"

namespace qantel::store {
namespace {

constexpr std::size_t kNonceAt = kSealedMagic.size();
constexpr std::size_t kBodyAt = kNonceAt + platform::kGcmNonceSize;
static_assert(kBodyAt + platform::kGcmTagSize == kSealedOverhead);
// Pieces of this size stay in the caches between encrypting and writing.
constexpr std::size_t kPieceSize = 1 << 20;

std::span<const std::uint8_t> LabelBytes(std::string_view label) {
  return {reinterpret_cast<const std::uint8_t*>(label.data()), label.size()};
}

}  // namespace

std::string SnapshotLabel(std::string_view day) {
  return std::string(kSnapshotPrefix) + std::string(day);
}

// The one writer of the format: hands out magic and nonce, the ciphertext
// a piece at a time, then the tag.
template <typename Out>
Status SealPieces(const platform::AesGcm& cipher, std::string_view label,
                  std::span<const std::uint8_t> image, Out out) {
  std::vector<std::uint8_t> piece(kBodyAt);
  std::copy(kSealedMagic.begin(), kSealedMagic.end(), piece.begin());
  auto nonce = std::span(piece).template subspan<kNonceAt, platform::kGcmNonceSize>();
  if (!platform::RandomBytes(nonce)) return Error{kInvalidInput};
  auto encryption = cipher.StartEncryption(nonce, LabelBytes(label));
  if (!encryption) return Error{kInvalidInput};
  if (auto written = out(std::span<const std::uint8_t>(piece)); !written) return written;
  piece.resize(std::min(kPieceSize, image.size()));
  for (std::size_t at = 0; at < image.size(); at += kPieceSize) {
    auto plain = image.subspan(at, std::min(kPieceSize, image.size() - at));
    if (!encryption->Update(plain, piece.data())) return Error{kInvalidInput};
    auto sealed = std::span<const std::uint8_t>(piece).first(plain.size());
    if (auto written = out(sealed); !written) return written;
  }
  std::array<std::uint8_t, platform::kGcmTagSize> tag;
  if (!encryption->Finish(tag)) return Error{kInvalidInput};
  return out(std::span<const std::uint8_t>(tag));
}

Result<std::vector<std::uint8_t>> Seal(const platform::AesGcm& cipher,
                                       std::string_view label,
                                       std::span<const std::uint8_t> image) {
  std::vector<std::uint8_t> sealed;
  sealed.reserve(kSealedOverhead + image.size());
  auto appended = SealPieces(cipher, label, image, [&](std::span<const std::uint8_t> bytes) {
    sealed.insert(sealed.end(), bytes.begin(), bytes.end());
    return Status(Ok{});
  });
  if (!appended) return Error{appended.error()};
  return sealed;
}

Status SealInto(const platform::AesGcm& cipher, std::string_view label,
                std::span<const std::uint8_t> image, NewFile& file,
                std::array<std::uint8_t, platform::kGcmNonceSize>* nonce) {
  bool first = true;
  return SealPieces(cipher, label, image, [&](std::span<const std::uint8_t> bytes) {
    if (first && nonce) std::copy_n(bytes.begin() + kNonceAt, nonce->size(), nonce->begin());
    first = false;
    return file.Append(bytes);
  });
}

Result<std::vector<std::uint8_t>> OpenSealed(
    const platform::AesGcm& cipher, std::string_view label,
    std::span<const std::uint8_t> sealed) {
  return OpenSealed(cipher, label, std::vector<std::uint8_t>(sealed.begin(), sealed.end()));
}

Result<std::vector<std::uint8_t>> OpenSealed(
    const platform::AesGcm& cipher, std::string_view label,
    std::vector<std::uint8_t>&& sealed) {
  if (sealed.size() < kSealedOverhead ||
      !std::equal(kSealedMagic.begin(), kSealedMagic.end(), sealed.begin())) {
    return Error{kDamaged};
  }
  std::array<std::uint8_t, platform::kGcmNonceSize> nonce;
  std::array<std::uint8_t, platform::kGcmTagSize> tag;
  std::copy_n(sealed.begin() + kNonceAt, nonce.size(), nonce.begin());
  std::copy_n(sealed.end() - tag.size(), tag.size(), tag.begin());
  std::uint8_t* body = sealed.data() + kBodyAt;
  std::size_t size = sealed.size() - kSealedOverhead;
  if (!cipher.Decrypt(nonce, LabelBytes(label), {body, size}, body, tag)) {
    OPENSSL_cleanse(body, size);
    return Error{kDamaged};
  }
  std::memmove(sealed.data(), body, size);
  sealed.resize(size);
  return std::move(sealed);
}

Result<std::optional<std::vector<std::uint8_t>>> ReadSealed(
    const platform::AesGcm& cipher, const std::filesystem::path& path,
    std::string_view label) {
  auto content = ReadWholeFile(path);
  if (!content) return Error{content.error()};
  if (!content->has_value()) return std::optional<std::vector<std::uint8_t>>();
  auto image = OpenSealed(cipher, label, std::move(**content));
  if (!image) return Error{image.error()};
  return std::optional(std::move(*image));
}

}  // namespace qantel::store
