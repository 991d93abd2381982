#include "platform/folder_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

#include "common/testing/temp_dir.h"

namespace qantel::platform {
namespace {

using qantel::testing::TempDir;

// 0 when a fresh process could take the folder's lock, 1 when it could not.
int LockInChild(const std::filesystem::path& folder) {
  pid_t pid = fork();
  if (pid == 0) _exit(LockDataFolder(folder) ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FolderLockTest, OneHolderAtATimeUntilItEnds) {
  TempDir root;
  auto folder = root.path() / "om.qantel.pos";
  {
    auto held = LockDataFolder(folder);
    ASSERT_TRUE(held) << held.error();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(LockInChild(folder), 1);
    auto second = LockDataFolder(folder);  // another open in this process too
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(),
              "another copy of Qantel is using the data folder " + folder.string());
    // Another folder is free.
    EXPECT_EQ(LockInChild(root.path() / "other"), 0);
  }
  EXPECT_EQ(LockInChild(folder), 0);

  // A holder that dies without a word leaves the folder free.
  pid_t pid = fork();
  if (pid == 0) {
    auto held = LockDataFolder(folder);
    _exit(held ? 0 : 1);  // no destructor runs
  }
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(LockDataFolder(folder));
}

}  // namespace
}  // namespace qantel::platform
