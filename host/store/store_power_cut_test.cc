// Power cuts at every operation of db_save, snap_save and the first start's
// key creation, from a healthy and from a damaged database file. After each
// cut the store must open an image that is the old or the new one, never
// nothing, and a save that answered success must be on disk. Unflushed
// writes and unflushed folder changes are lost (PowerCutFileSystem), so a
// missing fsync or folder flush fails here.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/testing/temp_dir.h"
#include "store/testing/pattern_image.h"
#include "store/database_key.h"
#include "store/sealed_file.h"
#include "store/store.h"
#include "platform/testing/power_cut_file_system.h"

namespace qantel::store {
namespace {

namespace fs = std::filesystem;
using qantel::testing::PowerCutFileSystem;
using qantel::testing::ReadBytes;
using qantel::testing::TempDir;
using qantel::testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

Bytes Image(std::size_t size, std::uint8_t seed) { return qantel::testing::PatternImage(size, seed); }

// Spans several write pieces, so cuts fall between pieces too.
const Bytes kOlder = Image(5000, 1);
const Bytes kOld = Image((2 << 20) + 11, 2);
const Bytes kNew = Image((2 << 20) + 600000, 3);
const Bytes kNext = Image(7000, 4);
constexpr const char* kDay = "2025-03-10";

enum class Start { kHealthy, kDamaged };

std::string NameOf(Start start) { return start == Start::kHealthy ? "healthy" : "damaged"; }

std::unique_ptr<Store> OpenReal(const fs::path& data) {
  auto store = OpenStore(data);
  EXPECT_TRUE(store) << store.error();
  return store ? std::move(*store) : nullptr;
}

class PowerCutTest : public ::testing::TestWithParam<Start> {
 protected:
  void SetUp() override { setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1); }

  // A data folder as the shop left it: two saves and seven older days of
  // snapshots; a damaged start then has one byte of the database file
  // flipped (the backup holds the image before).
  fs::path Prepare(const TempDir& root) {
    fs::path data = root / "data";
    auto store = OpenReal(data);
    EXPECT_TRUE(store->SaveDatabase(kOlder));
    EXPECT_TRUE(store->SaveDatabase(kOld));
    for (int d = 1; d <= 7; ++d) {
      EXPECT_TRUE(store->SaveSnapshot("2025-03-0" + std::to_string(d), Image(100, d)));
    }
    if (GetParam() == Start::kDamaged) {
      Bytes file = ReadBytes(data / "qantel.db.enc");
      file[40] ^= 0x20;
      WriteBytes(data / "qantel.db.enc", file);
    }
    return data;
  }
  const Bytes& OldImage() const { return GetParam() == Start::kHealthy ? kOld : kOlder; }

  // One run: the page loads, then `save` runs on a file system that loses
  // power at operation cut_at (-1: never); the first `kept` unflushed folder
  // changes survive. Answers the operations counted and the folder changes
  // left unflushed, and checks what a restart finds.
  struct Run {
    std::int64_t operations;
    std::size_t unflushed;
  };
  template <typename Save, typename Check>
  Run CutOnce(std::int64_t cut_at, std::size_t kept, Save save, Check check) {
    TempDir root;
    fs::path data = Prepare(root);
    PowerCutFileSystem cut(cut_at);
    bool answered_ok;
    {
      auto opened = OpenStore(data, cut);
      EXPECT_TRUE(opened) << opened.error();
      if (!opened) return {0, 0};
      // What the page does first. From a damaged start the load writes the
      // recovered image, so the cut may fall there: nothing is saved then.
      auto loaded = (*opened)->LoadDatabase();
      if (GetParam() == Start::kHealthy) EXPECT_TRUE(loaded) << loaded.error();
      answered_ok = loaded && save(**opened);
    }
    Run run{cut.operations(), cut.unflushed_folder_changes()};
    cut.ApplyPowerCut(kept);
    check(data, answered_ok);
    return run;
  }

  // Every cut point, and at each every number of surviving folder changes.
  template <typename Save, typename Check>
  void EveryCut(Save save, Check check) {
    Run all = CutOnce(-1, 0, save, check);
    ASSERT_GT(all.operations, 5);
    for (std::int64_t cut_at = 0; cut_at <= all.operations; ++cut_at) {
      for (std::size_t kept = 0;; ++kept) {
        SCOPED_TRACE(NameOf(GetParam()) + " start, cut before operation " +
                     std::to_string(cut_at) + " of " + std::to_string(all.operations) + ", " +
                     std::to_string(kept) + " unflushed folder changes kept");
        Run run = CutOnce(cut_at, kept, save, check);
        if (HasFatalFailure() || kept >= run.unflushed) break;
      }
      if (HasFatalFailure()) return;
    }
  }

  TempDir config_;
};

TEST_P(PowerCutTest, DatabaseSaveLeavesTheOldOrTheNewImage) {
  EveryCut([](Store& store) { return store.SaveDatabase(kNew).ok(); },
           [this](const fs::path& data, bool answered_ok) {
             auto store = OpenReal(data);
             ASSERT_TRUE(store);
             auto loaded = store->LoadDatabase();
             ASSERT_TRUE(loaded) << "no image opens: " << loaded.error();
             if (answered_ok) {
               ASSERT_TRUE(*loaded == kNew) << "an answered save was lost";
             } else {
               ASSERT_TRUE(*loaded == kNew || *loaded == OldImage()) << "neither old nor new";
             }
             // The shop goes on, and a damaged file later still leaves an image.
             ASSERT_TRUE(store->SaveDatabase(kNext));
             ASSERT_TRUE(store->LoadDatabase().value() == kNext);
             Bytes file = ReadBytes(data / "qantel.db.enc");
             file[20] ^= 0x01;
             WriteBytes(data / "qantel.db.enc", file);
             auto fallback = OpenReal(data)->LoadDatabase();
             ASSERT_TRUE(fallback) << "the backup does not open: " << fallback.error();
           });
}

TEST_P(PowerCutTest, SnapshotSaveLeavesNoDayOrTheWholeNewSnapshot) {
  EveryCut([](Store& store) { return store.SaveSnapshot(kDay, kNew).ok(); },
           [this](const fs::path& data, bool answered_ok) {
             auto store = OpenReal(data);
             ASSERT_TRUE(store);
             auto snapshot = store->LoadSnapshot(kDay);
             ASSERT_TRUE(snapshot) << "the day's snapshot is damaged: " << snapshot.error();
             if (answered_ok) {
               ASSERT_TRUE(*snapshot == kNew) << "an answered snapshot was lost";
             } else {
               ASSERT_TRUE(snapshot->empty() || *snapshot == kNew);
             }
             auto days = store->ListSnapshotDays();
             ASSERT_TRUE(days);
             for (const std::string& day : *days) {
               auto other = store->LoadSnapshot(day);
               ASSERT_TRUE(other) << day << ": " << other.error();
             }
             auto loaded = store->LoadDatabase();
             ASSERT_TRUE(loaded);
             ASSERT_TRUE(*loaded == OldImage()) << "a snapshot changed the database file";
             // The day's next offer is taken only when the cut left no snapshot.
             ASSERT_TRUE(store->SaveSnapshot(kDay, kNext));
             ASSERT_TRUE(store->LoadSnapshot(kDay).value() == (snapshot->empty() ? kNext : kNew));
           });
}

INSTANTIATE_TEST_SUITE_P(FromEachStart, PowerCutTest,
                         ::testing::Values(Start::kHealthy, Start::kDamaged),
                         [](const auto& info) { return NameOf(info.param); });

// The first start writes the key: a cut must leave no key (the next start
// makes one) or the key that sealed what the first start saved.
TEST(KeyPowerCutTest, FirstStartLeavesNoKeyOrTheWholeKey) {
  for (std::int64_t cut_at = 0;; ++cut_at) {
    SCOPED_TRACE("cut before operation " + std::to_string(cut_at));
    TempDir config, data;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    PowerCutFileSystem cut(cut_at);
    auto first = LoadOrCreateKey(data.path(), cut);
    std::optional<Bytes> sealed;
    if (first) sealed = Seal(*first, kDatabaseLabel, kOlder).value();
    bool done = cut.operations() <= cut_at;
    cut.ApplyPowerCut();
    auto second = LoadOrCreateKey(data.path());
    ASSERT_TRUE(second) << "the next start fails: " << second.error();
    if (sealed) {
      auto opened = OpenSealed(*second, kDatabaseLabel, *sealed);
      ASSERT_TRUE(opened) << "the key that sealed the first start's data was lost";
    }
    if (done) break;
  }
}

}  // namespace
}  // namespace qantel::store
