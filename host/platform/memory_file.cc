#include "platform/memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.h"

namespace qantel::platform {

Result<int> MemoryFileOf(std::span<const std::uint8_t> bytes) {
  int fd = memfd_create("qantel-bytes", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return Error{"io: " + OsErrorText(errno)};
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = n < 0 ? errno : ENOSPC;
      close(fd);
      return Error{"io: " + OsErrorText(error)};
    }
    written += static_cast<std::size_t>(n);
  }
  // The receiver may trust the size it is told: the file can neither shrink nor grow.
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    int error = errno;
    close(fd);
    return Error{"io: " + OsErrorText(error)};
  }
  return fd;
}

}  // namespace qantel::platform
