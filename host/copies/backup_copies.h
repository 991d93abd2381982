// Automatic backup copies off the PC: after each shift close and at the
// first start of each business day the whole database goes, encrypted as a
// backup file, into a folder the manager chose once (a USB drive, a network
// share). The host remembers the folder and the password (protected for
// this user, never in the clear); the page only says when. The newest 30
// copies are kept; other files in the folder are never touched.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "platform/file_system.h"

namespace qantel::copies {

inline constexpr std::size_t kCopiesKept = 30;
inline constexpr const char* kCopiesStateFile = "copies.json";
inline constexpr const char* kCopiesPasswordFile = "copies-password.dpapi";
// The data-protection entropy of the copies' password (16 bytes).
inline constexpr std::string_view kCopiesEntropy = "QantelCopies-v01";

// Why a copy is asked for: a shift was closed, or the station started (or
// the business day turned while it runs); a start copy is made once a day.
enum class Occasion { kShiftClose, kDayStart };

// "qantel-copy-YYYY-MM-DD-HH-MM-SS.qantelbak" (UTC).
std::string CopyFileName(std::chrono::system_clock::time_point at);
// True for a name CopyFileName gives: the only files pruning may delete.
bool IsCopyFileName(std::string_view name);

class BackupCopies {
 public:
  using ImageSource = std::function<Result<std::vector<std::uint8_t>>()>;
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  BackupCopies(std::filesystem::path data_dir, ImageSource image,
               platform::FileSystem& fs = platform::RealFileSystem(),
               Clock clock = [] { return std::chrono::system_clock::now(); });

  // {"folder": path or null, "password": bool, "last": {"at", "file",
  //  "folder"} or null, "failure": {"at", "error", "folder"} or null}.
  nlohmann::json Describe() const;

  // The folder must exist; the next copy goes there.
  Status SetFolder(const std::filesystem::path& folder);
  // At least 8 characters of UTF-8 ("invalid input" otherwise).
  Status SetPassword(std::string_view password);

  // Makes a copy now (blocks: Argon2, the write): nothing when copies are
  // not set up, when there is nothing stored yet, or for a day-start copy
  // of a day that has one. A failure (a missing folder, a full disk) is
  // kept for Describe and changes nothing else; the next occasion tries
  // again. day: the page's business day. Answers Describe().
  nlohmann::json Make(Occasion occasion, std::string_view day);

 private:
  struct State {
    std::string folder;
    std::string last_at, last_file, last_folder;
    std::string day;  // the business day of the last copy made
    std::string failed_at, error, failed_folder;
  };
  State Load() const;
  Status Save(const State& state) const;
  std::string Now() const;
  Status Write(const std::filesystem::path& folder, std::string_view password, std::string* name);
  void Prune(const std::filesystem::path& folder) const;

  std::filesystem::path data_dir_;
  ImageSource image_;
  platform::FileSystem& fs_;
  Clock clock_;
  mutable std::mutex lock_;  // the state file, held briefly
  std::mutex make_lock_;     // one copy at a time
};

}  // namespace qantel::copies
