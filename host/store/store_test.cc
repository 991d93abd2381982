#include "store/store.h"

#include <sys/mman.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "bridge/command.h"
#include "bridge/dispatcher.h"
#include "platform/data_protection.h"
#include "store/database_key.h"
#include "store/sealed_file.h"
#include "store/store_commands.h"
#include "store/store_error.h"
#include "common/testing/small_tmpfs.h"
#include "common/testing/temp_dir.h"
#include "store/testing/pattern_image.h"

namespace qantel::store {
namespace {

namespace fs = std::filesystem;
using bridge::Reply;
using bridge::Request;
using qantel::testing::ReadBytes;
using qantel::testing::TempDir;
using qantel::testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

Bytes Image(std::size_t size, std::uint8_t seed) { return qantel::testing::PatternImage(size, seed); }

// A store in a fresh data folder, with its own per-user secret, reached
// through the bridge commands as the page reaches it.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    Reopen();
  }

  void Reopen() {
    auto opened = OpenStore(data_dir_);
    ASSERT_TRUE(opened) << opened.error();
    store_ = std::move(*opened);
    table_ = {};
    RegisterStoreCommands(table_, *store_);
  }

  Reply Call(const std::string& command, nlohmann::json args = nullptr,
             std::optional<Bytes> body = std::nullopt,
             std::map<std::string, std::string> headers = {}) {
    Request request;
    request.command = command;
    request.args = std::move(args);
    request.raw_body = std::move(body);
    request.headers = std::move(headers);
    std::optional<Reply> reply;
    bridge::Dispatch(table_, std::move(request),
                     [&](Reply r) { reply = std::move(r); });
    EXPECT_TRUE(reply.has_value()) << command << " did not answer";
    return reply ? *reply : Reply::Fail("no answer");
  }

  Reply Save(const Bytes& image) { return Call("db_save", nullptr, image); }
  Reply SnapSave(const std::string& day, const Bytes& image) {
    return Call("snap_save", nullptr, image, {{"x-day", day}});
  }
  Reply SnapLoad(const std::string& day) {
    return Call("snap_load", {{"day", day}});
  }

  fs::path db() const { return data_dir_ / "qantel.db.enc"; }
  fs::path bak() const { return data_dir_ / "qantel.db.bak"; }
  fs::path snap(const std::string& day) const {
    return data_dir_ / "snapshots" / (day + ".enc");
  }

  TempDir config_;
  TempDir root_;
  fs::path data_dir_ = root_ / "om.qantel.pos";
  std::unique_ptr<Store> store_;
  bridge::CommandTable table_;
};

void ExpectBytes(const Reply& reply, const Bytes& expected) {
  ASSERT_EQ(reply.kind, Reply::Kind::kBytes) << reply.error;
  EXPECT_EQ(reply.bytes, expected);
}

void ExpectNull(const Reply& reply) {
  ASSERT_EQ(reply.kind, Reply::Kind::kJson) << reply.error;
  EXPECT_TRUE(reply.json.is_null());
}

void ExpectError(const Reply& reply, const std::string& text) {
  ASSERT_EQ(reply.kind, Reply::Kind::kError);
  EXPECT_EQ(reply.error, text);
}

TEST_F(StoreTest, FirstRunThenSavesKeepTheFileBeforeAsBackup) {
  ExpectBytes(Call("db_load"), {});
  EXPECT_EQ(fs::status(data_dir_).permissions() & fs::perms::all,
            fs::perms::owner_all);
  EXPECT_EQ(fs::status(data_dir_ / "snapshots").permissions() & fs::perms::all,
            fs::perms::owner_all);

  ExpectNull(Save({0x42}));
  EXPECT_EQ(fs::file_size(db()), 35u);
  EXPECT_FALSE(fs::exists(bak()));
  EXPECT_EQ(fs::status(db()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  Bytes first_file = ReadBytes(db());

  ExpectNull(Save(Image(1000, 3)));
  EXPECT_EQ(ReadBytes(bak()), first_file);
  EXPECT_FALSE(fs::exists(data_dir_ / "qantel.db.tmp"));
  ExpectBytes(Call("db_load"), Image(1000, 3));

  // The key file is kept and reused: a second start reads the same data.
  Reopen();
  ExpectBytes(Call("db_load"), Image(1000, 3));
}

TEST_F(StoreTest, TwoSavesOfOneImageDifferAndBothOpen) {
  Bytes image = Image(64, 9);
  ExpectNull(Save(image));
  ExpectNull(Save(image));
  EXPECT_NE(ReadBytes(db()), ReadBytes(bak()));
  ExpectBytes(Call("db_load"), image);
  fs::remove(db());
  ExpectBytes(Call("db_load"), image);  // from the backup
}

// The dated names a damaged database file was set aside under.
std::vector<fs::path> SetAside(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with("qantel.db.damaged-")) out.push_back(entry.path());
  }
  return out;
}

TEST_F(StoreTest, DamagedDatabaseFileFallsBackToBackupOrFails) {
  const Bytes older = Image(50, 1), newer = Image(50, 2);
  // magic (first byte, line feed), nonce, ciphertext, tag.
  for (std::size_t at : {0u, 5u, 6u, 17u, 18u, 40u, 68u, 83u}) {
    SCOPED_TRACE("byte " + std::to_string(at));
    fs::remove_all(data_dir_);
    Reopen();
    ExpectNull(Save(older));
    ExpectNull(Save(newer));
    Bytes flipped = ReadBytes(db());
    flipped[at] ^= 0x01;
    WriteBytes(db(), flipped);
    // Whole images have no journal between them: the backup's is what is
    // left, and the loss is said. The damaged file is kept aside.
    ExpectBytes(Call("db_load"), older);
    EXPECT_TRUE(store_->last_load().lost_after.has_value());
    auto kept = SetAside(data_dir_);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadBytes(kept[0]), flipped);
    ExpectBytes(Call("db_load"), older);  // written back as the database file
  }
  fs::remove_all(data_dir_);
  Reopen();
  ExpectNull(Save(older));
  Bytes good = ReadBytes(db());
  WriteBytes(db(), Bytes(good.begin(), good.begin() + 33));
  ExpectError(Call("db_load"), kDamaged);
  EXPECT_TRUE(SetAside(data_dir_).empty()) << "nothing to recover: nothing is moved";
}

TEST_F(StoreTest, DamagedDatabaseFileNeverReplacesTheBackup) {
  ExpectNull(Save(Image(50, 1)));
  ExpectNull(Save(Image(50, 2)));
  const Bytes good_backup = ReadBytes(bak());
  Bytes damaged = ReadBytes(db());
  damaged[30] ^= 0x04;

  struct Case {
    const char* why;
    bool load_first;  // the page loaded (the backup) before saving
  };
  for (const Case& c : {Case{"after loading the backup", true},
                        Case{"damaged after the load, unseen", false}}) {
    SCOPED_TRACE(c.why);
    if (!c.load_first) ExpectBytes(Call("db_load"), Image(50, 2));
    WriteBytes(db(), damaged);
    WriteBytes(bak(), good_backup);
    for (const auto& kept : SetAside(data_dir_)) fs::remove(kept);
    if (c.load_first) ExpectBytes(Call("db_load"), Image(50, 1));
    ExpectNull(Save(Image(60, 3)));
    // The damaged file went aside, never into the backup's place.
    auto kept = SetAside(data_dir_);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadBytes(kept[0]), damaged);
    EXPECT_TRUE(OpenSealed(*LoadOrCreateKey(data_dir_), kDatabaseLabel, ReadBytes(bak())));
    ExpectBytes(Call("db_load"), Image(60, 3));
    // The file it wrote is known good: the next save keeps it as the backup.
    const Bytes written = ReadBytes(db());
    ExpectNull(Save(Image(60, 4)));
    EXPECT_EQ(ReadBytes(bak()), written);
    ExpectBytes(Call("db_load"), Image(60, 4));
    ExpectNull(Save(Image(50, 2)));  // back to the start for the next case
  }
}

TEST_F(StoreTest, WhenNeitherFileOpensACompleteTemporaryFileIsLoaded) {
  ExpectNull(Save(Image(40, 1)));
  ExpectNull(Save(Image(40, 2)));
  // An interrupted save's complete new file, beside two damaged ones.
  fs::copy_file(db(), data_dir_ / "qantel.db.tmp");
  WriteBytes(db(), {1, 2, 3});
  WriteBytes(bak(), {4, 5, 6});
  Reopen();
  ExpectBytes(Call("db_load"), Image(40, 2));
  // It is the database file now, so the next save cannot overwrite it half-way.
  EXPECT_FALSE(fs::exists(data_dir_ / "qantel.db.tmp"));
  ExpectBytes(Reply::Bytes(*OpenSealed(*LoadOrCreateKey(data_dir_), kDatabaseLabel,
                                       ReadBytes(db()))),
              Image(40, 2));
  ExpectNull(Save(Image(40, 3)));
  ExpectBytes(Call("db_load"), Image(40, 3));

  // A partial temporary file is not an image: the damaged text stays.
  fs::remove(bak());
  WriteBytes(db(), {1, 2, 3});
  WriteBytes(data_dir_ / "qantel.db.tmp", Bytes(100, 0));
  ExpectError(Call("db_load"), kDamaged);
}

TEST_F(StoreTest, BackupErrorWinsOverMissingOrDamagedMain) {
  ExpectNull(Save(Image(10, 1)));
  ExpectNull(Save(Image(10, 2)));
  WriteBytes(bak(), {1, 2, 3});
  fs::remove(db());
  ExpectError(Call("db_load"), kDamaged);
  fs::remove(bak());
  fs::create_directory(bak());  // unreadable as a file
  ExpectError(Call("db_load"), "io: Is a directory (os error 21)");
}

TEST_F(StoreTest, FileSealedForAnotherPurposeIsDamaged) {
  ExpectNull(SnapSave("2025-03-01", Image(20, 5)));
  fs::copy_file(snap("2025-03-01"), db());
  ExpectError(Call("db_load"), kDamaged);
  // A snapshot renamed to another day.
  fs::rename(snap("2025-03-01"), snap("2025-03-02"));
  ExpectError(SnapLoad("2025-03-02"), kDamaged);
  EXPECT_EQ(Call("snap_list").json, nlohmann::json({"2025-03-02"}));
}

TEST_F(StoreTest, RefusedBodiesChangeNoFile) {
  ExpectNull(Save(Image(10, 1)));
  const Bytes before = ReadBytes(db());
  ExpectError(Save({}), kInvalidInput);
  ExpectError(Call("db_save", {{"image", {1, 2, 3}}}), kInvalid);
  ExpectError(SnapSave("2025-03-01", {}), kInvalidInput);
  ExpectError(Call("snap_save", {{"image", {1}}}, std::nullopt,
                   {{"x-day", "2025-03-01"}}),
              kInvalid);

  // One byte over 512 MiB, mapped but never touched, so never allocated.
  const std::size_t over = kMaxImageSize + 1;
  void* mapped = mmap(nullptr, over, PROT_READ,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  std::span<const std::uint8_t> huge(static_cast<std::uint8_t*>(mapped), over);
  Status saved = store_->SaveDatabase(huge);
  Status snapped = store_->SaveSnapshot("2025-03-01", huge);
  munmap(mapped, over);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), kInvalidInput);
  ASSERT_FALSE(snapped);
  EXPECT_EQ(snapped.error(), kInvalidInput);

  EXPECT_EQ(ReadBytes(db()), before);
  EXPECT_FALSE(fs::exists(bak()));
  EXPECT_TRUE(fs::is_empty(data_dir_ / "snapshots"));
}

TEST_F(StoreTest, SnapshotKeepsTheDaysFirstImage) {
  ExpectNull(SnapSave("2025-03-01", Image(30, 1)));
  ExpectNull(SnapSave("2025-03-01", Image(30, 2)));
  ExpectBytes(SnapLoad("2025-03-01"), Image(30, 1));
  ExpectBytes(SnapLoad("2025-03-02"), {});
  EXPECT_FALSE(fs::exists(data_dir_ / "snapshots" / "2025-03-01.tmp"));
}

TEST_F(StoreTest, RetentionKeepsTheSevenNewestDaysAndIgnoresOtherFiles) {
  // A day in the future (clock was ahead) sorts newest and keeps its place.
  ExpectNull(SnapSave("2031-01-01", Image(5, 0)));
  WriteBytes(data_dir_ / "snapshots" / "latest.enc", {1});
  WriteBytes(data_dir_ / "snapshots" / "2024-01-01.tmp", {1});
  for (int d = 1; d <= 8; ++d) {
    std::string day = "2025-03-0" + std::to_string(d);
    ExpectNull(SnapSave(day, Image(5, d)));
  }
  EXPECT_EQ(Call("snap_list").json,
            nlohmann::json({"2031-01-01", "2025-03-08", "2025-03-07",
                            "2025-03-06", "2025-03-05", "2025-03-04",
                            "2025-03-03"}));
  EXPECT_FALSE(fs::exists(snap("2025-03-02")));
  EXPECT_TRUE(fs::exists(data_dir_ / "snapshots" / "latest.enc"));
  EXPECT_TRUE(fs::exists(data_dir_ / "snapshots" / "2024-01-01.tmp"));
  ExpectBytes(SnapLoad("2031-01-01"), Image(5, 0));
}

TEST_F(StoreTest, ASnapshotsDescriptionIsKeptBesideItAndGoesWithIt) {
  auto described = [&](const std::string& day, const std::string& sales, const std::string& last) {
    return Call("snap_save", nullptr, Image(5, 1), {{"x-day", day}, {"x-sales", sales}, {"x-last", last}});
  };
  ExpectNull(described("2025-03-01", "12", "2025-02-28T19:04:05.123Z"));
  ExpectNull(SnapSave("2025-03-02", Image(5, 2)));  // written without a description
  ExpectNull(described("2025-03-03", "0", ""));
  for (const auto& [sales, last] : std::vector<std::pair<std::string, std::string>>{
           {"-1", ""}, {"1e3", ""}, {"", ""}, {"99999999999999999", ""}, {"3", "2025-02-28 19:04"},
           {"3", "2025-02-28T19:04:05.123"}}) {
    SCOPED_TRACE(sales + " " + last);
    ExpectError(described("2025-03-04", sales, last), kInvalidInput);
  }
  ExpectError(Call("snap_save", nullptr, Image(5, 1), {{"x-day", "2025-03-04"}, {"x-sales", "3"}}), kInvalid);
  EXPECT_EQ(Call("snap_info").json,
            nlohmann::json::parse(R"([{"day":"2025-03-03","sales":0,"last":""},{"day":"2025-03-02"},
                                      {"day":"2025-03-01","sales":12,"last":"2025-02-28T19:04:05.123Z"}])"));
  // A description renamed to another day does not open: that day shows none.
  fs::copy_file(data_dir_ / "snapshots" / "2025-03-01.info", data_dir_ / "snapshots" / "2025-03-02.info");
  EXPECT_EQ(Call("snap_info").json[1], nlohmann::json({{"day", "2025-03-02"}}));
  for (int d = 4; d <= 9; ++d) ExpectNull(described("2025-03-0" + std::to_string(d), "1", ""));
  EXPECT_FALSE(fs::exists(snap("2025-03-01")));
  EXPECT_FALSE(fs::exists(data_dir_ / "snapshots" / "2025-03-01.info")) << "pruned with its snapshot";
}

TEST_F(StoreTest, RetentionNeverRemovesTheSnapshotJustWritten) {
  // A week written while the clock was years ahead, then the real days.
  for (int d = 1; d <= 7; ++d) {
    ExpectNull(SnapSave("2031-01-0" + std::to_string(d), Image(5, d)));
  }
  ExpectNull(SnapSave("2025-03-01", Image(5, 10)));
  ExpectNull(SnapSave("2025-03-02", Image(5, 11)));
  auto days = Call("snap_list").json;
  ASSERT_EQ(days.size(), 7u);
  EXPECT_EQ(days.back(), "2025-03-02");
  ExpectBytes(SnapLoad("2025-03-02"), Image(5, 11));
  EXPECT_FALSE(fs::exists(snap("2031-01-01")));
}

TEST_F(StoreTest, DayShapesAndHeaders) {
  struct Case {
    std::string day;
    const char* error;  // nullptr: accepted
  };
  for (const Case& c : std::vector<Case>{
           {"2025-13-45", nullptr},
           {"2025-3-1", kInvalidInput},
           {"2025/03/01", kInvalidInput},
           {"2025-03-011", kInvalidInput},
           {"", kInvalidInput},
           {"2025-03-01\xd9\xa1", kInvalid},  // not ASCII
           {"2025-03-\x01" "1", kInvalid},
       }) {
    SCOPED_TRACE(c.day);
    Reply saved = SnapSave(c.day, {1});
    if (c.error) {
      ExpectError(saved, c.error);
    } else {
      ExpectNull(saved);
      ExpectBytes(SnapLoad(c.day), {1});
    }
  }
  EXPECT_EQ(Call("snap_list").json, nlohmann::json({"2025-13-45"}));
  ExpectError(Call("snap_save", nullptr, Bytes{1}), kInvalid);
  ExpectError(SnapLoad("2025/03/01"), kInvalidInput);
  ExpectError(Call("snap_load", nlohmann::json::object()),
              "invalid args `day` for command `snap_load`: missing required key");
  EXPECT_EQ(fs::directory_iterator(data_dir_ / "snapshots")->path().filename(),
            "2025-13-45.enc");
}

TEST_F(StoreTest, SnapshotFolderFailuresAreIoTexts) {
  fs::remove_all(data_dir_ / "snapshots");
  WriteBytes(data_dir_ / "snapshots", {1});
  ExpectError(Call("snap_list"), "io: Not a directory (os error 20)");
  ExpectError(SnapSave("2025-03-01", {1}), "io: Not a directory (os error 20)");
}

TEST(StoreFullDiskTest, FailedWritesRemoveTheirTemporaryFilesAndKeepTheOldOnes) {
  qantel::testing::SmallTmpfs disk(1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  TempDir config;
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  fs::path data = disk.path() / "data";
  auto store = OpenStore(data);
  ASSERT_TRUE(store) << store.error();
  ASSERT_TRUE((*store)->SaveDatabase(Image(300000, 1)));
  const Bytes before = ReadBytes(data / "qantel.db.enc");

  const std::string full = "io: No space left on device (os error 28)";
  Status snapped = (*store)->SaveSnapshot("2025-03-01", Image(900000, 2));
  ASSERT_FALSE(snapped);
  EXPECT_EQ(snapped.error(), full);
  EXPECT_TRUE(fs::is_empty(data / "snapshots"));  // no partial "2025-03-01.tmp"
  Status saved = (*store)->SaveDatabase(Image(900000, 3));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), full);
  EXPECT_FALSE(fs::exists(data / "qantel.db.tmp"));
  EXPECT_EQ(ReadBytes(data / "qantel.db.enc"), before);

  // The room the partial files took is free again for the next writes.
  ASSERT_TRUE((*store)->SaveSnapshot("2025-03-01", Image(200000, 4)));
  EXPECT_EQ((*store)->LoadSnapshot("2025-03-01").value(), Image(200000, 4));
  EXPECT_EQ((*store)->LoadDatabase().value(), Image(300000, 1));
}

// Start-up key failures: the key file is never replaced.
class DatabaseKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }
  fs::path key() const { return data_.path() / "key.dpapi"; }
  void ExpectRefused(const std::string& text) {
    Bytes before = ReadBytes(key());
    auto opened = OpenStore(data_.path());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), text);
    EXPECT_EQ(ReadBytes(key()), before);
  }
  TempDir config_;
  TempDir data_;
};

TEST_F(DatabaseKeyTest, KeyOfWrongLengthIsDamaged) {
  for (std::size_t size : {31u, 33u, 0u}) {
    auto blob = platform::Protect(Bytes(size, 7), platform::kProtectEntropy);
    ASSERT_TRUE(blob) << blob.error();
    WriteBytes(key(), *blob);
    ExpectRefused(kDamaged);
  }
  WriteBytes(key(), {});
  ExpectRefused(kDamaged);
}

TEST_F(DatabaseKeyTest, KeyOfAnotherUserIsDamaged) {
  ASSERT_TRUE(OpenStore(data_.path()));
  TempDir other_user;
  setenv("XDG_CONFIG_HOME", other_user.path().c_str(), 1);
  ExpectRefused(kDamaged);
}

TEST_F(DatabaseKeyTest, StartUpTightensAnOpenPerUserSecret) {
  ASSERT_TRUE(OpenStore(data_.path()));
  auto secret = platform::UserSecretPath().value();
  fs::permissions(secret, fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
  fs::permissions(secret.parent_path(), fs::perms::others_exec, fs::perm_options::add);
  ASSERT_TRUE(OpenStore(data_.path()));
  EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(secret.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(DatabaseKeyTest, UnreadableKeyIsAnIoError) {
  fs::create_directory(key());
  auto opened = OpenStore(data_.path());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "io: Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(key()));
}

TEST_F(DatabaseKeyTest, NewKeyIsWrittenOnceWithoutLeftovers) {
  auto first = LoadOrCreateKey(data_.path());
  ASSERT_TRUE(first) << first.error();
  EXPECT_FALSE(fs::exists(data_.path() / "key.tmp"));
  EXPECT_EQ(fs::status(key()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  Bytes file = ReadBytes(key());
  auto second = LoadOrCreateKey(data_.path());
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(ReadBytes(key()), file);
  // The same key: what one seals, the other opens.
  auto sealed = Seal(*first, kDatabaseLabel, Bytes{1, 2, 3});
  ASSERT_TRUE(sealed);
  auto opened = OpenSealed(*second, kDatabaseLabel, *sealed);
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, (Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace qantel::store
