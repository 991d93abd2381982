#include "copies/backup_copies.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/testing/small_tmpfs.h"
#include "common/testing/temp_dir.h"
#include "copies/backup_file.h"

namespace qantel::copies {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using qantel::testing::ReadBytes;
using qantel::testing::TempDir;
using qantel::testing::WriteBytes;

constexpr char kPassword[] = "copy-pass-123";

// A database image of the given size: the SQLite header, then a pattern.
Bytes Image(std::size_t size, std::uint8_t seed) {
  Bytes image(size);
  std::string header = std::string("SQLite format 3") + '\0';
  std::copy(header.begin(), header.end(), image.begin());
  for (std::size_t i = header.size(); i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return image;
}

// Opens a copy with Debian's Argon2 and AES-GCM (python3-argon2,
// python3-cryptography), nothing of ours: true when it opened, the
// plaintext then in `out`. (The test's paths and passwords need no quoting.)
bool OpenWithPython(const fs::path& file, const std::string& password, const fs::path& out) {
  fs::path program = out.parent_path() / "reader.py";
  std::string text =
      "import sys\n"
      "from argon2.low_level import Type, hash_secret_raw\n"
      "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
      "d = open(sys.argv[1], 'rb').read()\n"
      "assert d[:8] == b'RAREDID1'\n"
      "k = hash_secret_raw(sys.argv[2].encode(), d[8:24], time_cost=3, memory_cost=65536, parallelism=1,\n"
      "                    hash_len=32, type=Type.ID)\n"
      "open(sys.argv[3], 'wb').write(AESGCM(k).decrypt(d[24:36], d[36:], d[:36]))\n";
  WriteBytes(program, Bytes(text.begin(), text.end()));
  std::string command = "/usr/bin/python3 " + program.string() + " " + file.string() + " " + password + " " +
                        out.string() + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class BackupCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1); }

  // Copies of `image` whose clock moves on a second at every look.
  BackupCopies Copies() {
    return BackupCopies(
        data_.path(), [this]() -> Result<Bytes> { return image_; }, platform::RealFileSystem(),
        [this] { return now_ += std::chrono::seconds(1); });
  }

  TempDir config_, data_, usb_;
  Bytes image_ = Image(20000, 1);
  std::chrono::system_clock::time_point now_ = std::chrono::sys_days{std::chrono::year{2026} / 12 / 20} + std::chrono::hours(8);
};

TEST_F(BackupCopiesTest, ACopyIsABackupFileAnyReaderOfTheFormatOpens) {
  auto copies = Copies();
  ASSERT_TRUE(copies.SetFolder(usb_.path()));
  ASSERT_TRUE(copies.SetPassword(kPassword));
  auto status = copies.Make(Occasion::kShiftClose, "2026-12-20");
  ASSERT_TRUE(status["failure"].is_null()) << status.dump();
  auto names = Names(usb_.path());
  ASSERT_EQ(names.size(), 1u) << "no temporary file is left beside it";
  EXPECT_TRUE(IsCopyFileName(names[0])) << names[0];
  EXPECT_EQ(status["last"]["file"], names[0]);
  EXPECT_EQ(status["last"]["folder"], usb_.path().string());
  EXPECT_EQ(status["last"]["at"].get<std::string>().size(), 24u);

  fs::path plain = data_ / "plain";
  ASSERT_TRUE(OpenWithPython(usb_ / names[0], kPassword, plain));
  EXPECT_EQ(ReadBytes(plain), image_);
  EXPECT_FALSE(OpenWithPython(usb_ / names[0], "wrong-password", data_ / "no"));

  // The password is kept protected, never in the clear.
  Bytes kept = ReadBytes(data_ / kCopiesPasswordFile);
  EXPECT_EQ(std::search(kept.begin(), kept.end(), kPassword, kPassword + sizeof kPassword - 1), kept.end());
  EXPECT_EQ(Copies().Describe()["password"], true);
}

TEST_F(BackupCopiesTest, ADayStartCopyIsMadeOnceADayAShiftCloseAlwaysAndTheNewest30Stay) {
  auto copies = Copies();
  ASSERT_TRUE(copies.SetFolder(usb_.path()));
  ASSERT_TRUE(copies.SetPassword(kPassword));
  // Thirty older copies and a file of someone else's.
  for (int i = 0; i < 30; ++i) {
    WriteBytes(usb_ / CopyFileName(now_ - std::chrono::hours(24 * (30 - i))), Bytes{1});
  }
  WriteBytes(usb_ / "qantel-copy-notes.qantelbak", Bytes{2});
  const std::string oldest = CopyFileName(now_ - std::chrono::hours(24 * 30));

  auto first = copies.Make(Occasion::kDayStart, "2026-12-20")["last"]["file"];
  EXPECT_EQ(copies.Make(Occasion::kDayStart, "2026-12-20")["last"]["file"], first) << "one start copy a day";
  auto shift = copies.Make(Occasion::kShiftClose, "2026-12-20")["last"]["file"];
  EXPECT_NE(shift, first);
  EXPECT_NE(copies.Make(Occasion::kDayStart, "2026-12-21")["last"]["file"], shift) << "a new day";

  auto names = Names(usb_.path());
  EXPECT_EQ(names.size(), 31u);  // 30 copies and the other file
  EXPECT_TRUE(std::find(names.begin(), names.end(), "qantel-copy-notes.qantelbak") != names.end());
  EXPECT_TRUE(std::find(names.begin(), names.end(), oldest) == names.end());
  EXPECT_TRUE(std::find(names.begin(), names.end(), shift.get<std::string>()) != names.end());
}

TEST_F(BackupCopiesTest, NothingIsWrittenUntilAFolderAndAPasswordAreSet) {
  auto copies = Copies();
  EXPECT_TRUE(copies.Make(Occasion::kShiftClose, "2026-12-20")["last"].is_null());
  ASSERT_TRUE(copies.SetFolder(usb_.path()));
  auto status = copies.Make(Occasion::kShiftClose, "2026-12-20");
  EXPECT_TRUE(status["last"].is_null());
  EXPECT_TRUE(status["failure"].is_null());
  EXPECT_TRUE(Names(usb_.path()).empty());

  EXPECT_FALSE(copies.SetPassword("7-chars"));
  EXPECT_TRUE(copies.SetPassword("كلمةسرّ!")) << "eight characters, more bytes";
  EXPECT_FALSE(copies.SetFolder("relative/folder"));
  EXPECT_FALSE(copies.SetFolder(usb_ / "missing"));
}

TEST_F(BackupCopiesTest, AFullDiskFailsTheCopyAndLosesNothingTheNextOccasionTriesAgain) {
  qantel::testing::SmallTmpfs disk(256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  auto copies = Copies();
  ASSERT_TRUE(copies.SetFolder(disk.path()));
  ASSERT_TRUE(copies.SetPassword(kPassword));
  image_ = Image(60000, 2);
  auto first = copies.Make(Occasion::kShiftClose, "2026-12-20")["last"];
  ASSERT_FALSE(first.is_null());
  Bytes before = ReadBytes(disk.path() / first["file"].get<std::string>());

  // Fill the disk up to a little less than one more copy needs.
  WriteBytes(disk.path() / "filler", Bytes(256 * 1024 - 60000 - 20000, 0));
  auto failed = copies.Make(Occasion::kShiftClose, "2026-12-20");
  ASSERT_FALSE(failed["failure"].is_null());
  EXPECT_NE(failed["failure"]["error"].get<std::string>().find("io: "), std::string::npos) << failed.dump();
  EXPECT_EQ(failed["failure"]["folder"], disk.path().string());
  EXPECT_EQ(failed["last"], first) << "the last good copy is still the last";
  EXPECT_EQ(Names(disk.path()), (std::vector<std::string>{"filler", first["file"]})) << "no half-written copy";
  EXPECT_EQ(ReadBytes(disk.path() / first["file"].get<std::string>()), before);
  EXPECT_FALSE(Copies().Describe()["failure"].is_null()) << "the failure outlives a restart";

  fs::remove(disk.path() / "filler");
  auto again = copies.Make(Occasion::kShiftClose, "2026-12-20");
  EXPECT_TRUE(again["failure"].is_null());
  EXPECT_NE(again["last"]["file"], first["file"]);
}

TEST_F(BackupCopiesTest, ARemovedFolderIsNeverMadeAgainOnTheTillsDisk) {
  auto copies = Copies();
  fs::path drive = usb_ / "drive";
  fs::create_directory(drive);
  ASSERT_TRUE(copies.SetFolder(drive));
  ASSERT_TRUE(copies.SetPassword(kPassword));
  fs::remove(drive);
  auto failed = copies.Make(Occasion::kDayStart, "2026-12-20");
  ASSERT_FALSE(failed["failure"].is_null());
  EXPECT_FALSE(fs::exists(drive));

  fs::create_directory(drive);  // the drive is back
  auto again = copies.Make(Occasion::kDayStart, "2026-12-20");
  EXPECT_TRUE(again["failure"].is_null()) << again.dump();
  EXPECT_EQ(Names(drive).size(), 1u);
}

TEST(BackupFileTest, EachFileHasItsOwnSaltAndNonceAndRefusesAShortPassword) {
  Bytes image = Image(200, 3);
  auto a = EncryptBackup(image, kPassword).value();
  auto b = EncryptBackup(image, kPassword).value();
  EXPECT_EQ(a.size(), 36 + image.size() + 16);
  EXPECT_EQ(std::string(a.begin(), a.begin() + 8), "RAREDID1");
  EXPECT_NE(Bytes(a.begin() + 8, a.begin() + 36), Bytes(b.begin() + 8, b.begin() + 36));
  EXPECT_FALSE(EncryptBackup(image, "1234567"));
  EXPECT_FALSE(EncryptBackup({}, kPassword));
}

}  // namespace
}  // namespace qantel::copies
