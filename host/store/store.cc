#include "store/store.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "bridge/request_checks.h"
#include "platform/data_protection.h"
#include "platform/folders.h"
#include "store/database_key.h"
#include "store/day_text.h"
#include "store/file_io.h"
#include "store/sealed_file.h"
#include "store/store_error.h"

namespace qantel::store {
namespace {

constexpr const char* kBackupFileName = "qantel.db.bak";
constexpr const char* kTempFileName = "qantel.db.tmp";

using MaybeImage = Result<std::optional<std::vector<std::uint8_t>>>;

bool IsImage(const MaybeImage& read) { return read && read->has_value(); }

}  // namespace

Store::Store(std::filesystem::path data_dir, platform::AesGcm cipher, FileSystem& fs)
    : data_dir_(std::move(data_dir)), cipher_(std::move(cipher)), fs_(fs) {}

std::optional<Store::FileIdentity> Store::IdentityOf(const std::filesystem::path& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

Result<std::vector<std::uint8_t>> Store::LoadDatabase() {
  std::lock_guard lock(write_lock_);
  auto main_path = data_dir_ / kDatabaseFileName;
  MaybeImage main = ReadSealed(cipher_, main_path, kDatabaseLabel);
  if (IsImage(main)) {
    known_main_ = IdentityOf(main_path);
    return std::move(**main);
  }
  auto backup_path = data_dir_ / kBackupFileName;
  MaybeImage backup = ReadSealed(cipher_, backup_path, kDatabaseLabel);
  if (IsImage(backup)) return std::move(**backup);

  // Neither opens: a save interrupted between its renames may have left
  // its complete new file. It becomes the backup, so that the next save's
  // temporary file is a new file, not this one truncated. That save's
  // folder flush makes the rename durable; until then a cut leaves it here.
  auto temp_path = data_dir_ / kTempFileName;
  MaybeImage temp = ReadSealed(cipher_, temp_path, kDatabaseLabel);
  if (IsImage(temp)) {
    fs_.Rename(temp_path, backup_path);
    return std::move(**temp);
  }
  if (!backup) return Error{backup.error()};
  if (!main) return Error{main.error()};
  return std::vector<std::uint8_t>();
}

bool Store::MainFileIsGood() {
  auto main_path = data_dir_ / kDatabaseFileName;
  auto identity = IdentityOf(main_path);
  if (!identity) return false;
  if (known_main_ && *identity == *known_main_) return true;
  // Not the file we know: it must open before it may replace the backup.
  if (!IsImage(ReadSealed(cipher_, main_path, kDatabaseLabel))) return false;
  known_main_ = identity;
  return true;
}

Status Store::SaveDatabase(std::span<const std::uint8_t> image) {
  if (!bridge::IsAcceptedRawBodySize(image.size())) return Error{kInvalidInput};
  std::lock_guard lock(write_lock_);
  auto main_path = data_dir_ / kDatabaseFileName;
  bool keep_backup = MainFileIsGood();
  auto file = NewFile::Create(fs_, main_path);
  if (!file) return Error{file.error()};
  if (auto sealed = SealInto(cipher_, kDatabaseLabel, image, *file); !sealed) return sealed;
  if (auto committed = file->Commit(keep_backup); !committed) return committed;
  known_main_ = IdentityOf(main_path);
  return Ok{};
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
  {
    std::lock_guard lock(write_lock_);
    auto file = NewFile::Create(fs_, path);
    if (!file) return Error{file.error()};
    if (auto sealed = SealInto(cipher_, SnapshotLabel(day), image, *file); !sealed) {
      return sealed;
    }
    if (auto committed = file->Commit(/*keep_backup=*/false); !committed) {
      return committed;
    }
  }
  auto days = ListSnapshotDays();
  if (!days) return Error{days.error()};
  // The day just written keeps its place whatever sorts after it (days
  // written while the clock was ahead); the newest others fill the rest.
  std::size_t kept = 1;
  for (const std::string& other : *days) {
    if (other == day) continue;
    if (kept < kSnapshotDaysKept) {
      ++kept;
    } else {
      fs_.Unlink(SnapshotPath(other));  // a failure waits for next time
    }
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

Result<std::unique_ptr<Store>> OpenStore(const std::filesystem::path& data_dir,
                                         FileSystem& fs) {
  if (auto made = platform::MakePrivateFolder(data_dir); !made) {
    return Error{made.error()};
  }
  if (auto made = platform::MakePrivateFolder(data_dir / kSnapshotFolderName);
      !made) {
    return Error{made.error()};
  }
  if (auto kept = platform::KeepUserSecretPrivate(); !kept) return Error{kept.error()};
  auto cipher = LoadOrCreateKey(data_dir, fs);
  if (!cipher) return Error{cipher.error()};
  return std::make_unique<Store>(data_dir, std::move(*cipher), fs);
}

}  // namespace qantel::store
