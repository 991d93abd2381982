// A small tmpfs mounted on a fresh folder for one test (root only): a full
// disk or a read-only one on demand. Unmounted afterwards.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/testing/temp_dir.h"

namespace qantel::testing {

class SmallTmpfs {
 public:
  explicit SmallTmpfs(std::size_t bytes) {
    if (geteuid() != 0) {
      why_not_ = "needs root to mount a tmpfs (CI runs as root)";
      return;
    }
    std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why_not_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  ~SmallTmpfs() {
    if (mounted_) umount2(folder_.path().c_str(), MNT_DETACH);
  }

  bool mounted() const { return mounted_; }
  // Why it is not mounted, for GTEST_SKIP().
  const std::string& why_not() const { return why_not_; }
  const std::filesystem::path& path() const { return folder_.path(); }

  bool RemountReadOnly() {
    return mount(nullptr, folder_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  TempDir folder_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace qantel::testing
