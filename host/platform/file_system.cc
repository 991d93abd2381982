#include "platform/file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qantel::platform {
namespace {

int ErrnoOf(int rc) { return rc == 0 ? 0 : errno; }

class Real : public FileSystem {
 public:
  int OpenForWrite(const std::filesystem::path& path, bool truncate, int& fd) override {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (truncate ? O_TRUNC : 0);
    fd = open(path.c_str(), flags, 0600);
    return fd >= 0 ? 0 : errno;
  }
  int OpenForAppend(const std::filesystem::path& path, int& fd) override {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    return fd >= 0 ? 0 : errno;
  }
  int Write(int fd, std::span<const std::uint8_t> bytes) override {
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
  int Truncate(int fd) override { return ErrnoOf(ftruncate(fd, 0)); }
  int Resize(int fd, std::uint64_t length) override {
    return ErrnoOf(ftruncate(fd, static_cast<off_t>(length)));
  }
  int Sync(int fd) override { return ErrnoOf(fsync(fd)); }
  int SyncData(int fd) override { return ErrnoOf(fdatasync(fd)); }
  int Close(int fd) override { return ErrnoOf(close(fd)); }
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return ErrnoOf(rename(from.c_str(), to.c_str()));
  }
  int Link(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return ErrnoOf(link(from.c_str(), to.c_str()));
  }
  int Unlink(const std::filesystem::path& path) override { return ErrnoOf(unlink(path.c_str())); }
  int SyncFolder(const std::filesystem::path& folder) override {
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = ErrnoOf(fsync(fd));
    if (close(fd) != 0 && err == 0) err = errno;
    return err;
  }
  void StartWriteback(int fd, std::uint64_t offset, std::uint64_t length) override {
    sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length),
                    SYNC_FILE_RANGE_WRITE);
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static Real real;
  return real;
}

}  // namespace qantel::platform
