#include "store/store.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "bridge/request_checks.h"
#include "platform/folders.h"
#include "store/database_key.h"
#include "store/day_text.h"
#include "store/file_io.h"
#include "store/sealed_file.h"
#include "store/store_error.h"

namespace qantel::store {
namespace {

constexpr const char* kBackupFileName = "qantel.db.bak";

using MaybeImage = Result<std::optional<std::vector<std::uint8_t>>>;

}  // namespace

Store::Store(std::filesystem::path data_dir, platform::AesGcm cipher)
    : data_dir_(std::move(data_dir)), cipher_(std::move(cipher)) {}

Result<std::vector<std::uint8_t>> Store::LoadDatabase() {
  std::lock_guard lock(write_lock_);
  MaybeImage main = ReadSealed(cipher_, data_dir_ / kDatabaseFileName,
                               kDatabaseLabel);
  if (main && main->has_value()) return std::move(**main);
  MaybeImage backup = ReadSealed(cipher_, data_dir_ / kBackupFileName,
                                 kDatabaseLabel);
  if (!backup) return Error{backup.error()};
  if (backup->has_value()) return std::move(**backup);
  if (!main) return Error{main.error()};
  return std::vector<std::uint8_t>();
}

Status Store::SaveDatabase(std::span<const std::uint8_t> image) {
  if (!bridge::IsAcceptedRawBodySize(image.size())) return Error{kInvalidInput};
  auto sealed = Seal(cipher_, kDatabaseLabel, image);
  if (!sealed) return Error{sealed.error()};
  std::lock_guard lock(write_lock_);
  return ReplaceFile(data_dir_ / kDatabaseFileName, *sealed,
                     /*keep_backup=*/true);
}

std::filesystem::path Store::SnapshotPath(std::string_view day) const {
  return data_dir_ / kSnapshotFolderName / (std::string(day) + ".enc");
}

Status Store::SaveSnapshot(std::string_view day,
                           std::span<const std::uint8_t> image) {
  if (!IsDayText(day) || !bridge::IsAcceptedRawBodySize(image.size())) {
    return Error{kInvalidInput};
  }
  auto path = SnapshotPath(day);
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return Ok{};
  auto sealed = Seal(cipher_, SnapshotLabel(day), image);
  if (!sealed) return Error{sealed.error()};
  {
    std::lock_guard lock(write_lock_);
    if (auto written = ReplaceFile(path, *sealed, /*keep_backup=*/false);
        !written) {
      return written;
    }
  }
  auto days = ListSnapshotDays();
  if (!days) return Error{days.error()};
  for (std::size_t i = kSnapshotDaysKept; i < days->size(); ++i) {
    unlink(SnapshotPath((*days)[i]).c_str());  // a failure waits for next time
  }
  return Ok{};
}

Result<std::vector<std::string>> Store::ListSnapshotDays() const {
  auto folder = data_dir_ / kSnapshotFolderName;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return IoError(errno);
  std::vector<std::string> days;
  while (struct dirent* entry = readdir(dir)) {
    if (auto day = SnapshotDay(entry->d_name)) days.push_back(std::move(*day));
  }
  closedir(dir);
  std::sort(days.begin(), days.end(), std::greater<>());
  return days;
}

Result<std::vector<std::uint8_t>> Store::LoadSnapshot(
    std::string_view day) const {
  if (!IsDayText(day)) return Error{kInvalidInput};
  MaybeImage image = ReadSealed(cipher_, SnapshotPath(day), SnapshotLabel(day));
  if (!image) return Error{image.error()};
  if (!image->has_value()) return std::vector<std::uint8_t>();
  return std::move(**image);
}

Result<std::unique_ptr<Store>> OpenStore(
    const std::filesystem::path& data_dir) {
  if (auto made = platform::MakePrivateFolder(data_dir); !made) {
    return Error{made.error()};
  }
  if (auto made = platform::MakePrivateFolder(data_dir / kSnapshotFolderName);
      !made) {
    return Error{made.error()};
  }
  auto cipher = LoadOrCreateKey(data_dir);
  if (!cipher) return Error{cipher.error()};
  return std::make_unique<Store>(data_dir, std::move(*cipher));
}

}  // namespace qantel::store
