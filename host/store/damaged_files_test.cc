#include "store/damaged_files.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "common/testing/temp_dir.h"

namespace qantel::store {
namespace {

namespace fs = std::filesystem;
using qantel::testing::ReadBytes;
using qantel::testing::TempDir;
using qantel::testing::WriteBytes;
using Names = std::vector<std::string>;

// 2026-03-12 08:05:09 UTC.
constexpr std::time_t kNow = 1773302709;

class KeepDamagedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  TempDir dir_;
};

TEST_F(KeepDamagedFilesTest, RenamesBothFilesUnderOneDatedNameKeepingTheirBytes) {
  WriteBytes(dir_ / "qantel.db.enc", {1, 2, 3});
  WriteBytes(dir_ / "qantel.db.bak", {4, 5});
  auto kept = KeepDamagedFiles(dir_.path(), kNow);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(*kept, (Names{"qantel.db.damaged-2026-03-12-08-05-09.enc",
                          "qantel.db.damaged-2026-03-12-08-05-09.bak"}));
  EXPECT_FALSE(fs::exists(dir_ / "qantel.db.enc"));
  EXPECT_FALSE(fs::exists(dir_ / "qantel.db.bak"));
  EXPECT_EQ(ReadBytes(dir_ / (*kept)[0]), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(ReadBytes(dir_ / (*kept)[1]), (std::vector<std::uint8_t>{4, 5}));
}

TEST_F(KeepDamagedFilesTest, NeverOverwritesAFileKeptEarlier) {
  WriteBytes(dir_ / "qantel.db.enc", {1});
  ASSERT_TRUE(KeepDamagedFiles(dir_.path(), kNow));
  WriteBytes(dir_ / "qantel.db.enc", {2});
  auto again = KeepDamagedFiles(dir_.path(), kNow);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, Names{"qantel.db.damaged-2026-03-12-08-05-09-2.enc"});
  EXPECT_EQ(ReadBytes(dir_ / "qantel.db.damaged-2026-03-12-08-05-09.enc"),
            std::vector<std::uint8_t>{1});
  EXPECT_EQ(ReadBytes(dir_ / (*again)[0]), std::vector<std::uint8_t>{2});
}

TEST_F(KeepDamagedFilesTest, MissingFilesAreSkipped) {
  WriteBytes(dir_ / "qantel.db.bak", {7});
  auto kept = KeepDamagedFiles(dir_.path(), kNow);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, Names{"qantel.db.damaged-2026-03-12-08-05-09.bak"});
  fs::remove(dir_ / (*kept)[0]);
  auto none = KeepDamagedFiles(dir_.path(), kNow);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace qantel::store
