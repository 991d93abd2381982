// The host's store: the database file, its backup and the day snapshots,
// sealed under the database key. Independent of the command bridge; the
// commands in store_commands.h are a thin layer over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/wire.h"
#include "common/result.h"
#include "platform/aes_gcm.h"

namespace qantel::store {

inline constexpr const char* kDatabaseFileName = "qantel.db.enc";
inline constexpr const char* kSnapshotFolderName = "snapshots";
inline constexpr std::size_t kMaxImageSize = bridge::kMaxBodySize;  // 512 MiB
inline constexpr std::size_t kSnapshotDaysKept = 7;


class Store {
 public:
  Store(std::filesystem::path data_dir, platform::AesGcm cipher);

  const std::filesystem::path& data_dir() const { return data_dir_; }

  // The stored image (the backup's when the database file is missing or
  // damaged); empty when none is stored.
  Result<std::vector<std::uint8_t>> LoadDatabase();
  // Seals outside the write lock; only the file replacement runs under it.
  Status SaveDatabase(std::span<const std::uint8_t> image);

  // Keeps the day's first snapshot; later saves of that day change nothing.
  // A new snapshot prunes the folder to the newest days.
  Status SaveSnapshot(std::string_view day, std::span<const std::uint8_t> image);
  // Newest first.
  Result<std::vector<std::string>> ListSnapshotDays() const;
  // Empty when the day has no snapshot.
  Result<std::vector<std::uint8_t>> LoadSnapshot(std::string_view day) const;

 private:
  std::filesystem::path SnapshotPath(std::string_view day) const;

  std::filesystem::path data_dir_;
  platform::AesGcm cipher_;  // read-only after start-up
  std::mutex write_lock_;
};

// The start-up step: makes the data and snapshot folders (0700), loads or
// creates the database key and builds the cipher.
Result<std::unique_ptr<Store>> OpenStore(const std::filesystem::path& data_dir);

}  // namespace qantel::store
