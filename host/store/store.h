// The host's store: the database file, its backup and the day snapshots,
// sealed under the database key. Independent of the command bridge; the
// commands in store_commands.h are a thin layer over it.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/wire.h"
#include "common/result.h"
#include "platform/aes_gcm.h"
#include "store/change_record.h"
#include "platform/file_system.h"
#include "store/journal_file.h"
#include "store/serial_worker.h"
#include "store/snapshot_info.h"

namespace qantel::store {

inline constexpr const char* kDatabaseFileName = "qantel.db.enc";
inline constexpr const char* kSnapshotFolderName = "snapshots";
inline constexpr std::size_t kMaxImageSize = bridge::kMaxBodySize;  // 512 MiB
inline constexpr std::size_t kSnapshotDaysKept = 7;
// The change records since the database file's image, and since the backup's.
inline constexpr const char* kJournalFileName = "qantel-journal.enc";
inline constexpr const char* kBackupJournalFileName = "qantel-journal.bak";
// A checkpoint is written once the journal passes this share of the image.
inline constexpr std::size_t kCheckpointShare = 4;
inline constexpr std::size_t kCheckpointMinBytes = 256 * 1024;

// What the last load found beside the image.
struct LoadReport {
  // The highest value of every counter ever acknowledged.
  Counters marks;
  // Set when acknowledged changes could not be brought back: the time of the
  // last change that could (ISO 8601 UTC), or empty when none could.
  std::optional<std::string> lost_after;
  // The damaged database file, set aside under this name (or none).
  std::vector<std::string> set_aside;
};

class Store {
 public:
  Store(std::filesystem::path data_dir, platform::AesGcm cipher,
        platform::FileSystem& fs = platform::RealFileSystem());

  const std::filesystem::path& data_dir() const { return data_dir_; }
  // Where the store's writes go; other modules' files in the data folder
  // are replaced through it too (ReplaceFile in store/file_io.h).
  platform::FileSystem& file_system() const { return fs_; }

  ~Store();

  // The stored database as of its last acknowledged change: the newest image
  // that opens (the database file, else the backup, else the complete new
  // file of an interrupted save) with every journal record that follows it,
  // in order. When the database file does not open, the backup and its
  // journal stand in, the damaged file is set aside under a dated name and
  // the recovered image is written as the new database file. Empty when
  // none is stored.
  Result<std::vector<std::uint8_t>> LoadDatabase();
  // What the last LoadDatabase found.
  LoadReport last_load() const;
  // A whole image from the page (a restore, or a page that cannot send
  // change records) becomes the new base; the journal starts again on it.
  // The current database file becomes the backup only when it is known good
  // (the file this process loaded or wrote, or one that opens); a damaged
  // one is replaced and the backup kept.
  Status SaveDatabase(std::span<const std::uint8_t> image);

  // Appends a batch of change records (change_record.h) to the journal and
  // flushes it before answering: once this answers, the changes survive a
  // crash. A journal past a quarter of the image gets a checkpoint, on a
  // worker.
  Status AppendChanges(std::span<const std::uint8_t> batch);
  // AppendChanges on the store's append thread, in the order posted; done
  // is called there.
  void PostAppend(std::vector<std::uint8_t> batch, std::function<void(Status)> done);
  // The day's snapshot of the database as of the last change appended so
  // far, described by info: true when the day has its snapshot already;
  // false when it is now on its way (the next checkpoint writes it, on the
  // worker). The page asks while nothing else changes the database.
  Result<bool> TakeSnapshot(std::string_view day, const SnapshotInfo& info);
  // Writes the full image (base + journal) as the new database file and
  // starts the journal again on it; the old journal stays with the backup.
  // Also writes a snapshot TakeSnapshot asked for.
  Status Checkpoint();
  // Waits for a running checkpoint, stops the worker, and writes a last
  // checkpoint when the journal holds changes (a clean exit).
  Status Close();
  // The whole image as of the last change appended so far, composed from
  // the files on the caller's thread (a backup copy's source); it holds the
  // write lock while it reads. Empty for a shop that has stored nothing.
  Result<std::vector<std::uint8_t>> CurrentImage();

  // Keeps the day's first snapshot; later saves of that day change nothing.
  // A new snapshot prunes the folder to the newest days, never removing the
  // one just written. info, when given, is kept beside it.
  Status SaveSnapshot(std::string_view day, std::span<const std::uint8_t> image,
                      const std::optional<SnapshotInfo>& info = std::nullopt);
  // Newest first.
  Result<std::vector<std::string>> ListSnapshotDays() const;
  struct SnapshotEntry {
    std::string day;
    // What the page said it holds; none for a snapshot written without it
    // (or whose description does not open).
    std::optional<SnapshotInfo> info;
  };
  // Newest first, each with its description.
  Result<std::vector<SnapshotEntry>> ListSnapshots() const;
  // Empty when the day has no snapshot.
  Result<std::vector<std::uint8_t>> LoadSnapshot(std::string_view day) const;

 private:
  // Which file a path names, as far as a later stat can tell.
  struct FileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    bool operator==(const FileIdentity& o) const {
      return device == o.device && inode == o.inode && size == o.size &&
             modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
  };
  static std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

  std::filesystem::path SnapshotPath(std::string_view day) const;
  std::filesystem::path SnapshotInfoPath(std::string_view day) const;
  std::filesystem::path Path(const char* name) const { return data_dir_ / name; }
  // True when the database file exists and may become the backup.
  bool MainFileIsGood();
  bool HasSnapshot(std::string_view day) const;
  Status WriteSnapshot(std::string_view day, std::span<const std::uint8_t> image,
                       const std::optional<SnapshotInfo>& info);
  // What TakeSnapshot asked of the next checkpoint: the day, the last change
  // the snapshot holds, and its description.
  struct SnapshotRequest {
    std::string day;
    std::uint64_t upto;
    SnapshotInfo info;
  };
  Status WriteRequestedSnapshot(const SnapshotRequest& request, std::uint64_t composed_upto,
                                std::span<const std::uint8_t> composed_image);

  // The image as of change `upto` (the latest when nullopt) from the files.
  struct Composed;
  Result<Composed> Compose(std::optional<std::uint64_t> upto);
  // Installs image as the new database file on the base sequence `base`:
  // writes it beside, then, with appends held, the new journal (carrying
  // the records after `base` that arrived meanwhile), and renames both into
  // place, the old file and journal becoming the backup's.
  Status Install(std::span<const std::uint8_t> image, std::uint64_t base);
  // Opens the journal for appends (writing its header when it is new).
  Status OpenJournal();
  Status OpenJournalLocked();
  void CloseJournal();
  void RequestCheckpoint(std::optional<SnapshotRequest> snapshot = std::nullopt);
  void CheckpointWorker();

  std::filesystem::path data_dir_;
  platform::AesGcm cipher_;  // read-only after start-up
  platform::FileSystem& fs_;
  // Held by every write of the database file, its backup and snapshots.
  std::mutex write_lock_;
  // The database file as this process last loaded or wrote it.
  std::optional<FileIdentity> known_main_;
  LoadReport report_;
  bool loaded_ = false;

  // The journal, under journal_lock_ (taken after write_lock_ when both are).
  mutable std::mutex journal_lock_;
  int journal_fd_ = -1;
  BaseId base_{};
  std::uint64_t sequence_ = 0;  // the last durable change
  std::uint64_t journal_bytes_ = 0;
  std::uint64_t image_size_ = 0;
  Counters marks_;
  // While a checkpoint composes: the records appended since it began.
  bool collecting_ = false;
  std::vector<JournalRecord> collected_;

  // The checkpoint worker and what it was asked for.
  std::mutex worker_lock_;
  std::condition_variable worker_wake_;
  bool checkpoint_wanted_ = false;
  std::optional<SnapshotRequest> snapshot_wanted_;
  bool stopping_ = false;
  bool closed_ = false;
  std::thread worker_;
  SerialWorker appends_;
};

// The start-up step: makes the data and snapshot folders (0700), loads or
// creates the database key and builds the cipher.
Result<std::unique_ptr<Store>> OpenStore(const std::filesystem::path& data_dir,
                                         platform::FileSystem& fs = platform::RealFileSystem());

}  // namespace qantel::store
