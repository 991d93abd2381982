// The journal: change records appended and flushed before they are answered,
// checkpoints that write the full image, and loads that bring back every
// acknowledged change from the newest image that opens, also when the
// database file is damaged.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/testing/temp_dir.h"
#include "store/journal_file.h"
#include "store/database_key.h"
#include "store/sealed_file.h"
#include "store/store.h"
#include "store/testing/change_records.h"
#include "store/testing/pattern_image.h"
#include "platform/testing/power_cut_file_system.h"

namespace qantel::store {
namespace {

namespace fs = std::filesystem;
using qantel::testing::Batch;
using qantel::testing::ModelChange;
using qantel::testing::PowerCutFileSystem;
using qantel::testing::ReadBytes;
using qantel::testing::TempDir;
using qantel::testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kDay = "2025-03-10";

const Bytes kBase = qantel::testing::PatternImage(6000, 7);

// The image after changes 1..n on kBase.
Bytes After(std::uint32_t n) {
  Bytes image = kBase;
  for (std::uint32_t k = 1; k <= n; ++k) ModelChange::Apply(image, k);
  return image;
}

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1); }

  std::unique_ptr<Store> Open(platform::FileSystem& fs = platform::RealFileSystem()) {
    auto store = OpenStore(data(), fs);
    EXPECT_TRUE(store) << store.error();
    return store ? std::move(*store) : nullptr;
  }
  fs::path data() const { return root_ / "data"; }
  fs::path file(const char* name) const { return data() / name; }

  // Appends changes from..to (one batch each), each after the one before.
  static void Sell(Store& store, std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t n = from; n <= to; ++n) {
      ASSERT_TRUE(store.AppendChanges(Batch({ModelChange::Record(n, After(n - 1).size())})));
    }
  }

  // A shop with a base image, a checkpoint after change 3 (so the backup
  // and its journal hold kBase + 1..3) and changes 4..6 in the journal.
  void Prepare() {
    auto store = Open();
    ASSERT_TRUE(store->SaveSnapshot(kDay, kBase));  // the day's snapshot exists: no checkpoint on its own
    ASSERT_TRUE(store->SaveDatabase(kBase));
    ASSERT_TRUE(store->LoadDatabase());
    Sell(*store, 1, 3);
    ASSERT_TRUE(store->Checkpoint());
    Sell(*store, 4, 6);
  }

  static void Flip(const fs::path& path, std::size_t at) {
    Bytes bytes = ReadBytes(path);
    bytes[at] ^= 0x10;
    WriteBytes(path, bytes);
  }

  TempDir config_;
  TempDir root_;
};

TEST_F(JournalTest, AcknowledgedChangesComeBackAfterAStopWithoutCheckpoint) {
  Prepare();
  auto store = Open();
  auto loaded = store->LoadDatabase();
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, After(6));
  EXPECT_EQ(store->last_load().marks.at("invoice"), 6);
  EXPECT_FALSE(store->last_load().lost_after);
  // The shop goes on from there, in the same journal.
  Sell(*store, 7, 8);
  EXPECT_EQ(Open()->LoadDatabase().value(), After(8));
}

TEST_F(JournalTest, ACheckpointWritesTheImageAndKeepsTheBackupsJournal) {
  Prepare();
  auto store = Open();
  ASSERT_TRUE(store->LoadDatabase());
  ASSERT_TRUE(store->Checkpoint());
  EXPECT_EQ(OpenSealed(*LoadOrCreateKey(data()), kDatabaseLabel, ReadBytes(file("qantel.db.enc"))).value(),
            After(6));
  auto journal = ReadJournal(*LoadOrCreateKey(data()), file(kJournalFileName));
  ASSERT_TRUE(journal && journal->has_value());
  EXPECT_TRUE((*journal)->records.empty());
  EXPECT_EQ((*journal)->base_sequence, 7u);  // the whole image (1) and six changes
  auto backup_journal = ReadJournal(*LoadOrCreateKey(data()), file(kBackupJournalFileName));
  ASSERT_TRUE(backup_journal && backup_journal->has_value());
  EXPECT_EQ((*backup_journal)->records.size(), 3u);  // 4..6, on the image after 3
}

TEST_F(JournalTest, ADamagedDatabaseFileLosesNothingAndIsSetAside) {
  Prepare();
  for (std::size_t at : {0u, 8u, 100u}) {
    SCOPED_TRACE("byte " + std::to_string(at));
    Flip(file("qantel.db.enc"), at);
    Bytes damaged = ReadBytes(file("qantel.db.enc"));
    auto store = Open();
    auto loaded = store->LoadDatabase();
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(*loaded, After(6)) << "the backup and both journals bring back every change";
    LoadReport report = store->last_load();
    EXPECT_FALSE(report.lost_after);
    ASSERT_EQ(report.set_aside.size(), 1u);
    EXPECT_EQ(ReadBytes(data() / report.set_aside[0]), damaged);
    // The recovered image is the database file now; the shop goes on.
    EXPECT_EQ(Open()->LoadDatabase().value(), After(6));
    fs::remove(data() / report.set_aside[0]);
  }
}

TEST_F(JournalTest, WhatCannotComeBackIsSaidAndNoCounterGoesBack) {
  Prepare();
  // The database file and the backup journal's last record are damaged:
  // the backup and changes 1 and 2 are what is left.
  Flip(file("qantel.db.enc"), 50);
  Flip(file(kBackupJournalFileName), fs::file_size(file(kBackupJournalFileName)) - 10);
  auto store = Open();
  auto loaded = store->LoadDatabase();
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, After(2));
  LoadReport report = store->last_load();
  ASSERT_TRUE(report.lost_after);
  EXPECT_EQ(report.marks.at("invoice"), 6) << "counters continue after the lost changes";
  // And on the next start, too.
  auto again = Open();
  ASSERT_TRUE(again->LoadDatabase());
  EXPECT_EQ(again->last_load().marks.at("invoice"), 6);
}

TEST_F(JournalTest, ATornTailIsDroppedAndTheJournalGoesOnAfterTheLastGoodRecord) {
  // The last record (change 6) is 20 bytes of head, the sealed change.
  const std::size_t record = 20 + kSealedOverhead + ModelChange::Record(6, After(5).size()).size();
  for (std::size_t cut = 1; cut < record; cut += 5) {
    SCOPED_TRACE("the last record cut after " + std::to_string(cut) + " bytes");
    fs::remove_all(data());
    Prepare();
    const Bytes whole = ReadBytes(file(kJournalFileName));
    WriteBytes(file(kJournalFileName), Bytes(whole.begin(), whole.end() - record + cut));
    auto store = Open();
    ASSERT_EQ(store->LoadDatabase().value(), After(5));
    EXPECT_FALSE(store->last_load().lost_after) << "a torn record was never acknowledged";
    Sell(*store, 6, 6);
    EXPECT_EQ(Open()->LoadDatabase().value(), After(6));
  }
}

TEST_F(JournalTest, ASnapshotHoldsTheChangesBeforeItWasAskedForWithItsDescription) {
  auto store = Open();
  ASSERT_TRUE(store->SaveDatabase(kBase));
  ASSERT_TRUE(store->LoadDatabase());
  Sell(*store, 1, 2);
  const SnapshotInfo info{2, "2025-03-10T08:15:00.000Z"};
  EXPECT_EQ(store->TakeSnapshot(kDay, info).value(), false);
  // A sale between the ask and the checkpoint is not in the snapshot.
  Sell(*store, 3, 3);
  ASSERT_TRUE(store->Close());  // waits for the checkpoint the ask started
  store = Open();
  EXPECT_EQ(store->LoadSnapshot(kDay).value(), After(2));
  auto listed = store->ListSnapshots().value();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].day, kDay);
  EXPECT_EQ(listed[0].info, info);
  ASSERT_TRUE(store->LoadDatabase());
  EXPECT_EQ(store->TakeSnapshot(kDay, SnapshotInfo{9, ""}).value(), true) << "the day's first snapshot stays";
  EXPECT_EQ(store->LoadDatabase().value(), After(3));
  EXPECT_FALSE(store->TakeSnapshot("2025-3-10", info)) << "a day of another shape";
}

TEST_F(JournalTest, TheCurrentImageHoldsEveryChangeAppendedSoFar) {
  auto store = Open();
  EXPECT_FALSE(store->CurrentImage()) << "nothing before the page's load";
  ASSERT_TRUE(store->LoadDatabase());
  EXPECT_EQ(store->CurrentImage().value(), Bytes{}) << "a new shop";
  ASSERT_TRUE(store->SaveDatabase(kBase));
  Sell(*store, 1, 2);
  EXPECT_EQ(store->CurrentImage().value(), After(2));
  Sell(*store, 3, 3);
  EXPECT_EQ(store->CurrentImage().value(), After(3));
}

TEST_F(JournalTest, ChangesAloneWriteNoSnapshotAndABigJournalACheckpoint) {
  auto store = Open();
  ASSERT_TRUE(store->SaveDatabase(kBase));
  ASSERT_TRUE(store->LoadDatabase());
  Sell(*store, 1, 1);
  ASSERT_TRUE(store->Close());
  EXPECT_EQ(Open()->ListSnapshotDays().value(), std::vector<std::string>{}) << "a snapshot is asked for, never taken on its own";

  // A journal past a quarter of the image (and the least size) checkpoints on its own.
  store = Open();
  ASSERT_TRUE(store->LoadDatabase());
  Bytes big(300 * 1024, 9);
  ASSERT_TRUE(store->AppendChanges(
      Batch({qantel::testing::ChangeRecord(static_cast<std::uint32_t>(big.size()), "{}", {{0, big}})})));
  ASSERT_TRUE(store->Close());
  EXPECT_EQ(OpenSealed(*LoadOrCreateKey(data()), kDatabaseLabel, ReadBytes(file("qantel.db.enc"))).value(), big);
}

TEST_F(JournalTest, MalformedBatchesAreRefusedAndWriteNothing) {
  auto store = Open();
  ASSERT_TRUE(store->LoadDatabase());
  Bytes good = ModelChange::Record(1, 0);
  Bytes bad_magic = good;
  bad_magic[0] ^= 1;
  Bytes past_the_limit = qantel::testing::ChangeRecord(0xffffff00u, "{}", {});
  Bytes bad_counters = qantel::testing::ChangeRecord(10, "{\"invoice\":\"x\"}", {});
  Bytes short_range = good;
  short_range.pop_back();
  for (const Bytes& batch : {Bytes{}, Batch({bad_magic}), Batch({past_the_limit}),
                             Batch({bad_counters}), Batch({short_range}), Bytes{1, 2, 3}}) {
    EXPECT_EQ(store->AppendChanges(batch).error(), "invalid input");
  }
  EXPECT_FALSE(fs::exists(file(kJournalFileName)));
}

// Power cuts at every operation of an append and of a checkpoint, from a
// healthy and from a damaged database file. After each, the shop opens with
// every change that was answered, and never with a change half applied.
enum class Start { kHealthy, kDamaged };

class JournalPowerCutTest : public JournalTest, public ::testing::WithParamInterface<Start> {
 protected:
  // Runs `work` on a store that loses power at cut_at, then checks a
  // restart. answered: the highest change the work was told is durable.
  template <typename Work>
  std::int64_t CutOnce(std::int64_t cut_at, std::size_t kept, Work work) {
    fs::remove_all(data());
    Prepare();
    if (GetParam() == Start::kDamaged) Flip(file("qantel.db.enc"), 60);
    PowerCutFileSystem cut(cut_at);
    std::uint32_t answered = 0;
    {
      auto store = Open(cut);
      if (!store) return 0;
      if (store->LoadDatabase()) answered = work(*store);
    }
    std::int64_t operations = cut.operations();
    unflushed_ = cut.unflushed_folder_changes();
    cut.ApplyPowerCut(kept);
    auto store = Open();
    auto loaded = store->LoadDatabase();
    EXPECT_TRUE(loaded) << "no image opens: " << loaded.error();
    if (!loaded) return operations;
    bool found = false;
    for (std::uint32_t n = std::max<std::uint32_t>(answered, 6); n <= 9 && !found; ++n) {
      found = *loaded == After(n);
    }
    EXPECT_TRUE(found) << "answered up to change " << answered << ", the image is none of those after it";
    // And it goes on: a change more is there after a restart.
    std::uint32_t next = 0;
    for (std::uint32_t n = 6; n <= 9; ++n) {
      if (*loaded == After(n)) next = n + 1;
    }
    if (next) {
      Sell(*store, next, next);
      EXPECT_EQ(Open()->LoadDatabase().value(), After(next));
    }
    return operations;
  }

  template <typename Work>
  void EveryCut(Work work) {
    std::int64_t all = CutOnce(-1, 0, work);
    ASSERT_GT(all, 3);
    for (std::int64_t cut_at = 0; cut_at <= all; ++cut_at) {
      for (std::size_t kept = 0;; ++kept) {
        SCOPED_TRACE(std::string(GetParam() == Start::kHealthy ? "healthy" : "damaged") +
                     " start, cut before operation " + std::to_string(cut_at) + " of " +
                     std::to_string(all) + ", " + std::to_string(kept) + " folder changes kept");
        CutOnce(cut_at, kept, work);
        if (HasFailure() || kept >= unflushed_) break;
      }
      if (HasFailure()) return;
    }
  }

  std::size_t unflushed_ = 0;
};

TEST_P(JournalPowerCutTest, AnAppendIsThereOnceAnswered) {
  EveryCut([](Store& store) -> std::uint32_t {
    std::uint32_t answered = 6;
    for (std::uint32_t n = 7; n <= 8; ++n) {
      if (!store.AppendChanges(Batch({ModelChange::Record(n, After(n - 1).size())}))) break;
      answered = n;
    }
    return answered;
  });
}

TEST_P(JournalPowerCutTest, ACheckpointLosesNoChange) {
  EveryCut([](Store& store) -> std::uint32_t {
    (void)store.Checkpoint();  // a cut may fail it; what it left is checked
    // Answered after the checkpoint, whatever it did.
    if (!store.AppendChanges(Batch({ModelChange::Record(7, After(6).size())}))) return 6;
    return 7;
  });
}

INSTANTIATE_TEST_SUITE_P(FromEachStart, JournalPowerCutTest,
                         ::testing::Values(Start::kHealthy, Start::kDamaged),
                         [](const auto& info) { return info.param == Start::kHealthy ? "healthy" : "damaged"; });

}  // namespace
}  // namespace qantel::store
