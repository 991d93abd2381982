#include "platform/data_protection.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/os_error.h"
#include "common/testing/small_tmpfs.h"
#include "common/testing/temp_dir.h"

namespace qantel::platform {
namespace {

using qantel::testing::ReadBytes;
using qantel::testing::TempDir;

const std::vector<std::uint8_t> kData = {1, 2, 3, 4, 5, 6, 7, 8};

class DataProtectionTest : public ::testing::Test {
 protected:
  void SetUp() override { UseConfig(config_.path()); }
  static void UseConfig(const std::filesystem::path& path) {
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  TempDir config_;
};

TEST_F(DataProtectionTest, RoundTripsAndKeepsTheSecretPrivate) {
  auto blob = Protect(kData, kProtectEntropy);
  ASSERT_TRUE(blob) << blob.error();
  EXPECT_NE(*blob, kData);
  auto data = Unprotect(*blob, kProtectEntropy);
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(*data, kData);

  auto secret = UserSecretPath();
  ASSERT_TRUE(secret);
  EXPECT_EQ(secret->parent_path().parent_path(), config_.path());
  struct stat file, folder;
  ASSERT_EQ(stat(secret->c_str(), &file), 0);
  ASSERT_EQ(stat(secret->parent_path().c_str(), &folder), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(file.st_size, 32);
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(DataProtectionTest, StartUpMakesAnOpenSecretPrivateAgain) {
  ASSERT_TRUE(KeepUserSecretPrivate());  // before the first secret: nothing to do
  auto secret = UserSecretPath().value();
  EXPECT_FALSE(std::filesystem::exists(secret.parent_path()));

  auto blob = Protect(kData, kProtectEntropy);
  ASSERT_TRUE(blob) << blob.error();
  for (auto [file, folder] : {std::pair<mode_t, mode_t>{0644, 0755}, {0600, 0711}, {0640, 0700}}) {
    chmod(secret.c_str(), file);
    chmod(secret.parent_path().c_str(), folder);
    ASSERT_TRUE(KeepUserSecretPrivate());
    EXPECT_EQ(ModeOf(secret), 0600u);
    EXPECT_EQ(ModeOf(secret.parent_path()), 0700u);
  }
  EXPECT_EQ(Unprotect(*blob, kProtectEntropy).value(), kData);
}

TEST(DataProtectionRefusalTest, AnOpenSecretThatCannotBeMadePrivateIsRefused) {
  qantel::testing::SmallTmpfs disk(1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  setenv("XDG_CONFIG_HOME", disk.path().c_str(), 1);
  ASSERT_TRUE(Protect(kData, kProtectEntropy));
  auto secret = UserSecretPath().value();
  chmod(secret.c_str(), 0644);
  ASSERT_TRUE(disk.RemountReadOnly());
  auto kept = KeepUserSecretPrivate();
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error(), "the user's protection secret " + secret.string() +
                              " is readable by other users and cannot be made private: "
                              "Read-only file system (os error 30)");
  EXPECT_EQ(ModeOf(secret), 0644u);
}

TEST_F(DataProtectionTest, RefusesWhatIsNotOurs) {
  auto blob = Protect(kData, kProtectEntropy);
  ASSERT_TRUE(blob) << blob.error();

  EXPECT_FALSE(Unprotect(*blob, "QantelProtect-v2"));
  auto flipped = *blob;
  flipped[flipped.size() / 2] ^= 1;
  EXPECT_FALSE(Unprotect(flipped, kProtectEntropy));
  EXPECT_FALSE(Unprotect(std::span(*blob).first(20), kProtectEntropy));

  // Another user's secret, and a lost secret (which must not be recreated).
  TempDir other;
  UseConfig(other.path());
  ASSERT_TRUE(Protect(kData, kProtectEntropy));
  EXPECT_FALSE(Unprotect(*blob, kProtectEntropy));
  TempDir empty;
  UseConfig(empty.path());
  EXPECT_FALSE(Unprotect(*blob, kProtectEntropy));
  EXPECT_FALSE(std::filesystem::exists(*UserSecretPath()));
}

TEST_F(DataProtectionTest, RacingFirstUsesEndWithOneSecret) {
  // Children protect at the same moment; the parent must open every blob.
  TempDir out;
  constexpr int kChildren = 8;
  std::vector<pid_t> children;
  for (int i = 0; i < kChildren; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      auto blob = Protect(kData, kProtectEntropy);
      if (!blob) _exit(1);
      qantel::testing::WriteBytes(out / std::to_string(i), *blob);
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int i = 0; i < kChildren; ++i) {
    auto data = Unprotect(ReadBytes(out / std::to_string(i)), kProtectEntropy);
    ASSERT_TRUE(data) << "blob " << i << ": " << data.error();
  }
}

TEST_F(DataProtectionTest, AnotherUserCannotUnprotectEvenWithTheSecret) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
  auto blob = Protect(kData, kProtectEntropy);
  ASSERT_TRUE(blob) << blob.error();
  // Hand the same secret to another uid: the user id is authenticated too.
  auto secret = *UserSecretPath();
  ASSERT_EQ(chown(config_.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown(secret.parent_path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown(secret.c_str(), 65534, 65534), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    if (access(secret.c_str(), R_OK) != 0) _exit(3);  // must fail on the uid
    _exit(Unprotect(*blob, kProtectEntropy) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "another uid unprotected the blob";
}

TEST(OsErrorTextTest, NamesTheErrorAndItsNumber) {
  EXPECT_EQ(OsErrorText(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(OsErrorText(ENOENT), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace qantel::platform
