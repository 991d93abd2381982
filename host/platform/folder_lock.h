// One process per data folder: an exclusive lock on "qantel.lock" in it,
// held for the life of the process. The system drops it when the process
// ends, however it ends, so a crash never leaves the folder locked.
// Threads: any thread; taken once, at start-up.
#pragma once

#include <filesystem>

#include "common/result.h"

namespace qantel::platform {

inline constexpr const char* kLockFileName = "qantel.lock";

class FolderLock {
 public:
  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderLock& operator=(FolderLock&&) = delete;
  ~FolderLock();

 private:
  friend Result<FolderLock> LockDataFolder(const std::filesystem::path& folder);
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

// Makes the folder (owner-only) when missing and takes its lock. Fails with
// "another copy of Qantel is using the data folder …" while another process
// holds it, "io: " + the system's text otherwise.
Result<FolderLock> LockDataFolder(const std::filesystem::path& folder);

}  // namespace qantel::platform
