#include "store/database_key.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <vector>

#include <openssl/crypto.h>

#include "platform/data_protection.h"
#include "platform/random.h"
#include "store/file_io.h"
#include "store/store_error.h"

namespace qantel::store {
namespace {

constexpr std::size_t kKeySize = 32;

// Wipes key bytes however the function is left.
template <typename Bytes>
struct Wipe {
  Bytes& bytes;
  ~Wipe() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

Result<platform::AesGcm> CipherFrom(std::span<const std::uint8_t> key) {
  auto cipher = platform::AesGcm::Create(key);
  if (!cipher) return Error{kDamaged};
  return std::move(*cipher);
}

Result<platform::AesGcm> LoadKey(const std::filesystem::path& path) {
  auto blob = ReadWholeFile(path);
  if (!blob) return Error{blob.error()};
  // Gone since stat: reading it is still a failure to read an existing file.
  if (!blob->has_value()) return IoError(ENOENT);
  auto key = platform::Unprotect(**blob, platform::kProtectEntropy);
  if (!key) return Error{kDamaged};
  Wipe<std::vector<std::uint8_t>> wipe{*key};
  if (key->size() != kKeySize) return Error{kDamaged};
  return CipherFrom(*key);
}

}  // namespace

Result<platform::AesGcm> LoadOrCreateKey(const std::filesystem::path& data_dir,
                                         platform::FileSystem& fs) {
  auto path = data_dir / kKeyFileName;
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return LoadKey(path);

  std::array<std::uint8_t, kKeySize> key;
  Wipe<std::array<std::uint8_t, kKeySize>> wipe{key};
  if (!platform::RandomBytes(key)) return Error{kInvalidInput};
  auto blob = platform::Protect(key, platform::kProtectEntropy);
  if (!blob) return IoError(blob.error());
  auto created = CreateFileOnce(fs, path, *blob);
  if (!created) return Error{created.error()};
  // Another process wrote its key first: use that one.
  if (!*created) return LoadKey(path);
  return CipherFrom(key);
}

}  // namespace qantel::store
