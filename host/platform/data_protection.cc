#include "platform/data_protection.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <openssl/crypto.h>

#include "platform/aes_gcm.h"
#include "platform/os_error.h"
#include "platform/random.h"

namespace qantel::platform {
namespace {

constexpr std::string_view kMagic = "QTDP1\n";
constexpr std::size_t kSecretSize = 32;
constexpr std::size_t kOverhead = 6 + kGcmNonceSize + kGcmTagSize;

Error SystemError(int errnum) { return Error{OsErrorText(errnum)}; }

// The 32 secret bytes, wiped when they go out of scope.
struct Secret {
  std::array<std::uint8_t, kSecretSize> bytes{};
  ~Secret() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

Result<std::filesystem::path> ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::filesystem::path(home) / ".config";
  struct passwd pw, *found = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 &&
      found && found->pw_dir && found->pw_dir[0] == '/') {
    return std::filesystem::path(found->pw_dir) / ".config";
  }
  return Error{"no home folder for the current user"};
}

// Creates every missing folder of path with mode 0700.
Status MakePrivateDirs(const std::filesystem::path& path) {
  std::filesystem::path partial;
  for (const auto& part : path) {
    partial /= part;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return SystemError(errno);
    }
  }
  return Ok{};
}

Result<std::string> MachineId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(path);
    std::string id;
    if (in && std::getline(in, id) && !id.empty()) return id;
  }
  return Error{"no machine id in /etc/machine-id"};
}

// entropy, user id and machine id, each length-prefixed so that no two
// different triples give the same bytes.
Result<std::vector<std::uint8_t>> AdditionalData(std::string_view entropy) {
  auto machine = MachineId();
  if (!machine) return Error{machine.error()};
  std::string aad;
  auto put = [&aad](std::string_view part) {
    std::uint32_t n = static_cast<std::uint32_t>(part.size());
    for (int shift = 24; shift >= 0; shift -= 8) aad += static_cast<char>(n >> shift);
    aad += part;
  };
  put(entropy);
  put(std::to_string(geteuid()));
  put(*machine);
  return std::vector<std::uint8_t>(aad.begin(), aad.end());
}

// Reads the secret; ENOENT is reported as an error with errno kept.
Status ReadSecret(const std::filesystem::path& path, Secret& secret,
                  int& errnum) {
  errnum = 0;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    errnum = errno;
    return SystemError(errnum);
  }
  std::uint8_t buffer[kSecretSize + 1];
  std::size_t got = 0;
  while (got < sizeof buffer) {
    ssize_t n = read(fd, buffer + got, sizeof buffer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      errnum = errno;
      close(fd);
      return SystemError(errnum);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got != kSecretSize) {
    OPENSSL_cleanse(buffer, sizeof buffer);
    return Error{"the user's protection secret is damaged"};
  }
  std::memcpy(secret.bytes.data(), buffer, kSecretSize);
  OPENSSL_cleanse(buffer, sizeof buffer);
  return Ok{};
}

// Writes a new secret beside path and links it into place; link() never
// replaces an existing file, so racing processes end with one secret.
Status CreateSecret(const std::filesystem::path& path) {
  auto folder = path.parent_path();
  if (auto made = MakePrivateDirs(folder); !made) return made;
  std::string temp = (folder / ".protect.secret.XXXXXX").string();
  int fd = mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return SystemError(errno);
  Secret fresh;
  int errnum = 0;
  if (!RandomBytes(fresh.bytes)) {
    errnum = EIO;
  } else {
    std::size_t done = 0;
    while (done < kSecretSize && errnum == 0) {
      ssize_t n = write(fd, fresh.bytes.data() + done, kSecretSize - done);
      if (n > 0) done += static_cast<std::size_t>(n);
      else if (n < 0 && errno != EINTR) errnum = errno;
    }
    if (errnum == 0 && fsync(fd) != 0) errnum = errno;
  }
  if (close(fd) != 0 && errnum == 0) errnum = errno;
  if (errnum == 0 && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    errnum = errno;
  }
  unlink(temp.c_str());
  if (errnum != 0) return SystemError(errnum);
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return Ok{};
}

Status LoadSecret(Secret& secret, bool create) {
  auto path = UserSecretPath();
  if (!path) return Error{path.error()};
  int errnum = 0;
  auto read = ReadSecret(*path, secret, errnum);
  if (read || errnum != ENOENT || !create) return read;
  if (auto made = CreateSecret(*path); !made) return made;
  return ReadSecret(*path, secret, errnum);
}

}  // namespace

Status KeepUserSecretPrivate() {
  auto path = UserSecretPath();
  if (!path) return Error{path.error()};
  auto folder = path->parent_path();
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return Ok{};  // no secret yet
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
    return Error{"the folder " + folder.string() +
                 " of the user's protection secret is open to other users and cannot be made "
                 "private: " + OsErrorText(errno)};
  }
  // Reading it later reports anything else (a link, a damaged file).
  int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Ok{};
  int err = 0;
  if (fstat(fd, &info) == 0 && (info.st_mode & 077) != 0 && fchmod(fd, 0600) != 0) err = errno;
  close(fd);
  if (err != 0) {
    return Error{"the user's protection secret " + path->string() +
                 " is readable by other users and cannot be made private: " + OsErrorText(err)};
  }
  return Ok{};
}

Result<std::filesystem::path> UserSecretPath() {
  auto config = ConfigHome();
  if (!config) return Error{config.error()};
  return *config / "om.qantel.pos" / "protect.secret";
}

Result<std::vector<std::uint8_t>> Protect(std::span<const std::uint8_t> data,
                                          std::string_view entropy) {
  Secret secret;
  if (auto loaded = LoadSecret(secret, /*create=*/true); !loaded) {
    return Error{loaded.error()};
  }
  auto aad = AdditionalData(entropy);
  if (!aad) return Error{aad.error()};
  auto cipher = AesGcm::Create(secret.bytes);
  if (!cipher) return Error{cipher.error()};

  std::vector<std::uint8_t> blob(kOverhead + data.size());
  std::copy(kMagic.begin(), kMagic.end(), blob.begin());
  auto nonce = std::span(blob).subspan<6, kGcmNonceSize>();
  if (!RandomBytes(nonce)) return SystemError(EIO);
  std::uint8_t* out = blob.data() + 6 + kGcmNonceSize;
  auto tag = std::span(blob).last<kGcmTagSize>();
  if (!cipher->Encrypt(nonce, *aad, data, out, tag)) {
    return Error{"AES-256-GCM encryption failed"};
  }
  return blob;
}

Result<std::vector<std::uint8_t>> Unprotect(std::span<const std::uint8_t> blob,
                                            std::string_view entropy) {
  if (blob.size() < kOverhead ||
      !std::equal(kMagic.begin(), kMagic.end(), blob.begin())) {
    return Error{"not a protected blob"};
  }
  Secret secret;
  if (auto loaded = LoadSecret(secret, /*create=*/false); !loaded) {
    return Error{loaded.error()};
  }
  auto aad = AdditionalData(entropy);
  if (!aad) return Error{aad.error()};
  auto cipher = AesGcm::Create(secret.bytes);
  if (!cipher) return Error{cipher.error()};

  auto nonce = blob.subspan<6, kGcmNonceSize>();
  auto body = blob.subspan(6 + kGcmNonceSize, blob.size() - kOverhead);
  auto tag = blob.last<kGcmTagSize>();
  std::vector<std::uint8_t> data(body.size());
  if (!cipher->Decrypt(nonce, *aad, body, data.data(), tag)) {
    OPENSSL_cleanse(data.data(), data.size());
    return Error{"the blob was protected for another user or machine"};
  }
  return data;
}

}  // namespace qantel::platform
