#include "store/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/store_error.h"

namespace qantel::store {
namespace {

// Closes the descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now and reports close()'s own failure (0 or an errno).
  int Close() {
    int rc = close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

std::filesystem::path WithExtension(std::filesystem::path path,
                                    const char* extension) {
  return path.replace_extension(extension);
}

// Writes everything, retrying interrupted and partial writes; 0 or an errno.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// Without this a rename may not survive a power cut.
int SyncFolder(const std::filesystem::path& file) {
  auto folder = file.parent_path();
  Fd dir(open(folder.empty() ? "." : folder.c_str(),
              O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return errno;
  if (fsync(dir.get()) != 0) return errno;
  return dir.Close();
}

// Truncates, writes, flushes and closes fd; 0 or an errno.
int WriteFlushClose(Fd& fd, std::span<const std::uint8_t> bytes) {
  if (ftruncate(fd.get(), 0) != 0) return errno;
  if (fchmod(fd.get(), 0600) != 0) return errno;
  if (int err = WriteAll(fd.get(), bytes)) return err;
  if (fsync(fd.get()) != 0) return errno;
  return 0;
}

}  // namespace

Result<std::optional<std::vector<std::uint8_t>>> ReadWholeFile(
    const std::filesystem::path& path) {
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) {
    if (errno == ENOENT) return std::optional<std::vector<std::uint8_t>>();
    return IoError(errno);
  }
  struct stat info;
  if (fstat(fd.get(), &info) != 0) return IoError(errno);
  if (S_ISDIR(info.st_mode)) return IoError(EISDIR);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  // Read to the end even if the file grew since fstat. The end is found with
  // a small probe: growing a full vector would copy a 512 MiB image into a
  // buffer twice its size.
  std::uint8_t probe[4096];
  for (;;) {
    bool full = done == bytes.size();
    std::uint8_t* into = full ? probe : bytes.data() + done;
    std::size_t room = full ? sizeof probe : bytes.size() - done;
    ssize_t n = read(fd.get(), into, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return IoError(errno);
    if (n == 0) break;
    if (full) bytes.insert(bytes.end(), probe, probe + n);
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return std::optional(std::move(bytes));
}

Status ReplaceFile(const std::filesystem::path& path,
                   std::span<const std::uint8_t> bytes, bool keep_backup) {
  auto temp = WithExtension(path, "tmp");
  Fd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.ok()) return IoError(errno);
  if (int err = WriteFlushClose(fd, bytes)) return IoError(err);
  if (int err = fd.Close()) return IoError(err);

  struct stat info;
  if (keep_backup && stat(path.c_str(), &info) == 0) {
    auto backup = WithExtension(path, "bak");
    if (rename(path.c_str(), backup.c_str()) != 0) return IoError(errno);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) return IoError(errno);
  if (int err = SyncFolder(path)) return IoError(err);
  return Ok{};
}

Result<bool> CreateFileOnce(const std::filesystem::path& path,
                            std::span<const std::uint8_t> bytes) {
  auto temp = WithExtension(path, "tmp");
  Fd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.ok()) return IoError(errno);
  while (flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return IoError(errno);
  }
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    unlink(temp.c_str());
    return false;
  }
  if (int err = WriteFlushClose(fd, bytes)) return IoError(err);
  bool created = true;
  if (link(temp.c_str(), path.c_str()) != 0) {
    if (errno != EEXIST) return IoError(errno);
    created = false;
  }
  unlink(temp.c_str());
  if (int err = SyncFolder(path)) return IoError(err);
  if (int err = fd.Close()) return IoError(err);
  return created;
}

}  // namespace qantel::store
