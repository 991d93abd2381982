#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/folders.h"
#include "platform/os_error.h"

namespace qantel::platform {

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);
}

Result<FolderLock> LockDataFolder(const std::filesystem::path& folder) {
  if (auto made = MakePrivateFolder(folder); !made) return Error{made.error()};
  auto path = folder / kLockFileName;
  // Close-on-exec: WebKit's helper processes must not keep the lock alive.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Error{"io: " + OsErrorText(errno)};
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    if (err == EINTR) continue;
    close(fd);
    if (err == EWOULDBLOCK) {
      return Error{"another copy of Qantel is using the data folder " + folder.string()};
    }
    return Error{"io: " + OsErrorText(err)};
  }
  return FolderLock(fd);
}

}  // namespace qantel::platform
