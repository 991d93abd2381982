// The host's store: the database file, its backup and the day snapshots,
// sealed under the database key. Independent of the command bridge; the
// commands in store_commands.h are a thin layer over it.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/wire.h"
#include "common/result.h"
#include "platform/aes_gcm.h"
#include "store/file_system.h"

namespace qantel::store {

inline constexpr const char* kDatabaseFileName = "qantel.db.enc";
inline constexpr const char* kSnapshotFolderName = "snapshots";
inline constexpr std::size_t kMaxImageSize = bridge::kMaxBodySize;  // 512 MiB
inline constexpr std::size_t kSnapshotDaysKept = 7;


class Store {
 public:
  Store(std::filesystem::path data_dir, platform::AesGcm cipher,
        FileSystem& fs = RealFileSystem());

  const std::filesystem::path& data_dir() const { return data_dir_; }
  // Where the store's writes go; other modules' files in the data folder
  // are replaced through it too (ReplaceFile in store/file_io.h).
  FileSystem& file_system() const { return fs_; }

  // The stored image: the database file's, else the backup's; when neither
  // opens, that of a complete new file an interrupted save left behind
  // (kept as the backup from then on). Empty when none is stored.
  Result<std::vector<std::uint8_t>> LoadDatabase();
  // Seals and writes in one pass. The current database file becomes the
  // backup only when it is known good (the file this process loaded or
  // wrote, or one that opens); a damaged one is replaced and the backup
  // kept.
  Status SaveDatabase(std::span<const std::uint8_t> image);

  // Keeps the day's first snapshot; later saves of that day change nothing.
  // A new snapshot prunes the folder to the newest days, never removing the
  // one just written.
  Status SaveSnapshot(std::string_view day, std::span<const std::uint8_t> image);
  // Newest first.
  Result<std::vector<std::string>> ListSnapshotDays() const;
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
  // True when the database file exists and may become the backup.
  bool MainFileIsGood();

  std::filesystem::path data_dir_;
  platform::AesGcm cipher_;  // read-only after start-up
  FileSystem& fs_;
  std::mutex write_lock_;
  // The database file as this process last loaded or wrote it.
  std::optional<FileIdentity> known_main_;
};

// The start-up step: makes the data and snapshot folders (0700), loads or
// creates the database key and builds the cipher.
Result<std::unique_ptr<Store>> OpenStore(const std::filesystem::path& data_dir,
                                         FileSystem& fs = RealFileSystem());

}  // namespace qantel::store
