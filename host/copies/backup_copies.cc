#include "copies/backup_copies.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <openssl/crypto.h>

#include "common/utf8.h"
#include "copies/backup_file.h"
#include "platform/data_protection.h"
#include "store/day_text.h"
#include "store/file_io.h"
#include "store/store_error.h"

namespace qantel::copies {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kPrefix = "qantel-copy-";
constexpr std::string_view kExtension = ".qantelbak";

std::string Utc(std::chrono::system_clock::time_point at, const char* format) {
  std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[40];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Text(const nlohmann::json& json, const char* key) {
  auto it = json.find(key);
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string CopyFileName(std::chrono::system_clock::time_point at) {
  return std::string(kPrefix) + Utc(at, "%Y-%m-%d-%H-%M-%S") + std::string(kExtension);
}

bool IsCopyFileName(std::string_view name) {
  constexpr std::string_view kShape = "dddd-dd-dd-dd-dd-dd";
  if (name.size() != kPrefix.size() + kShape.size() + kExtension.size()) return false;
  if (!name.starts_with(kPrefix) || !name.ends_with(kExtension)) return false;
  std::string_view stamp = name.substr(kPrefix.size(), kShape.size());
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    bool digit = stamp[i] >= '0' && stamp[i] <= '9';
    if (kShape[i] == 'd' ? !digit : stamp[i] != '-') return false;
  }
  return true;
}

BackupCopies::BackupCopies(fs::path data_dir, ImageSource image, platform::FileSystem& fs, Clock clock)
    : data_dir_(std::move(data_dir)), image_(std::move(image)), fs_(fs), clock_(std::move(clock)) {}

std::string BackupCopies::Now() const { return Utc(clock_(), "%Y-%m-%dT%H:%M:%S.000Z"); }

BackupCopies::State BackupCopies::Load() const {
  State state;
  auto read = store::ReadWholeFile(data_dir_ / kCopiesStateFile);
  if (!read || !read->has_value()) return state;
  auto json = nlohmann::json::parse((*read)->begin(), (*read)->end(), nullptr, false);
  if (!json.is_object()) return state;
  state.folder = Text(json, "folder");
  state.last_at = Text(json, "last_at");
  state.last_file = Text(json, "last_file");
  state.last_folder = Text(json, "last_folder");
  state.day = Text(json, "day");
  state.failed_at = Text(json, "failed_at");
  state.error = Text(json, "error");
  state.failed_folder = Text(json, "failed_folder");
  return state;
}

Status BackupCopies::Save(const State& state) const {
  nlohmann::json json = {{"folder", state.folder},       {"last_at", state.last_at},
                         {"last_file", state.last_file}, {"last_folder", state.last_folder},
                         {"day", state.day},             {"failed_at", state.failed_at},
                         {"error", state.error},         {"failed_folder", state.failed_folder}};
  std::string text = json.dump();
  return store::ReplaceFile(fs_, data_dir_ / kCopiesStateFile, AsBytes(text), false);
}

nlohmann::json BackupCopies::Describe() const {
  std::lock_guard lock(lock_);
  State state = Load();
  struct stat info{};
  bool has_password = stat((data_dir_ / kCopiesPasswordFile).c_str(), &info) == 0;
  nlohmann::json out = {{"folder", state.folder.empty() ? nlohmann::json(nullptr) : nlohmann::json(state.folder)},
                        {"password", has_password},
                        {"last", nullptr},
                        {"failure", nullptr}};
  if (!state.last_at.empty()) {
    out["last"] = {{"at", state.last_at}, {"file", state.last_file}, {"folder", state.last_folder}};
  }
  if (!state.failed_at.empty()) {
    out["failure"] = {{"at", state.failed_at}, {"error", state.error}, {"folder", state.failed_folder}};
  }
  return out;
}

Status BackupCopies::SetFolder(const fs::path& folder) {
  std::error_code error;
  // Only UTF-8 paths: the page shows the place.
  if (!folder.is_absolute() || !IsValidUtf8(folder.string()) || !fs::is_directory(folder, error)) {
    return Error{"invalid input"};
  }
  std::lock_guard lock(lock_);
  State state = Load();
  state.folder = folder.string();
  state.failed_at.clear();
  state.error.clear();
  state.failed_folder.clear();
  state.day.clear();  // the new place gets today's copy at the next occasion
  return Save(state);
}

Status BackupCopies::SetPassword(std::string_view password) {
  if (PasswordLength(password) < kMinBackupPassword) return Error{"invalid input"};
  auto blob = platform::Protect(AsBytes(password), kCopiesEntropy);
  if (!blob) return Error{blob.error()};
  std::lock_guard lock(lock_);
  return store::ReplaceFile(fs_, data_dir_ / kCopiesPasswordFile, *blob, false);
}

Status BackupCopies::Write(const fs::path& folder, std::string_view password, std::string* name) {
  // A removed drive leaves its mount point, or nothing: never create the
  // folder, or the copy would land on the till's own disk.
  std::error_code error;
  if (!fs::is_directory(folder, error)) return store::IoError("the folder " + folder.string() + " is not there");
  auto image = image_();
  if (!image) return Error{image.error()};
  if (image->empty()) return Ok{};  // nothing stored yet
  auto file = EncryptBackup(*image, password);
  if (!file) return Error{file.error()};
  *name = CopyFileName(clock_());
  if (auto written = store::ReplaceFile(fs_, folder / *name, *file, false); !written) {
    name->clear();
    return written;
  }
  Prune(folder);
  return Ok{};
}

void BackupCopies::Prune(const fs::path& folder) const {
  std::vector<std::string> copies;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (IsCopyFileName(name)) copies.push_back(std::move(name));
  }
  std::sort(copies.begin(), copies.end(), std::greater<>());  // newest first
  for (std::size_t i = kCopiesKept; i < copies.size(); ++i) fs_.Unlink(folder / copies[i]);  // a failure waits
}

nlohmann::json BackupCopies::Make(Occasion occasion, std::string_view day) {
  std::lock_guard making(make_lock_);
  std::string folder;
  {
    std::lock_guard lock(lock_);
    State state = Load();
    bool wanted = store::IsDayText(day) && !(occasion == Occasion::kDayStart && state.day == day);
    if (wanted) folder = state.folder;
  }
  auto blob = store::ReadWholeFile(data_dir_ / kCopiesPasswordFile);
  if (folder.empty() || !blob || !blob->has_value()) return Describe();  // not set up

  // The long part (the image, Argon2, the write) holds no lock the window's thread waits for.
  std::string name;
  Status written = Error{"the copies' password does not open"};
  if (auto password = platform::Unprotect(**blob, kCopiesEntropy)) {
    std::string_view text(reinterpret_cast<const char*>(password->data()), password->size());
    written = Write(folder, text, &name);
    OPENSSL_cleanse(password->data(), password->size());
  }
  if (!written) std::fprintf(stderr, "qantel: backup copy to %s failed: %s\n", folder.c_str(), written.error().c_str());
  {
    std::lock_guard lock(lock_);
    State state = Load();
    if (written) {
      if (!name.empty()) {
        state.last_at = Now();
        state.last_file = name;
        state.last_folder = folder;
        state.day = std::string(day);
      }
      state.failed_at.clear();
      state.error.clear();
      state.failed_folder.clear();
    } else {
      state.failed_at = Now();
      state.error = written.error();
      state.failed_folder = folder;
    }
    if (auto saved = Save(state); !saved) {
      std::fprintf(stderr, "qantel: the copies' state was not saved: %s\n", saved.error().c_str());
    }
  }
  return Describe();
}

}  // namespace qantel::copies
