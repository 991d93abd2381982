// File work of the store: whole-file reads and the replace-file procedure,
// whose writes go through a FileSystem. Errors are the "io: " texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "platform/file_system.h"

namespace qantel::store {

// The whole file; nullopt when it does not exist.
Result<std::optional<std::vector<std::uint8_t>>> ReadWholeFile(
    const std::filesystem::path& path);

// path with its extension replaced: "qantel.db.enc" → "qantel.db.tmp".
std::filesystem::path WithExtension(std::filesystem::path path, const char* extension);

// The new content of a file being replaced, written to path with the
// extension "tmp" (mode 0600). Nothing changes under path until Commit. A
// temporary file that failed while being written, or was never committed,
// is removed; one that was complete when a rename failed is left for the
// next call to truncate and reuse.
class NewFile {
 public:
  static Result<NewFile> Create(platform::FileSystem& fs, std::filesystem::path path);
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&&) = delete;
  ~NewFile();

  // Appends bytes and lets the disk start on them at once.
  Status Append(std::span<const std::uint8_t> bytes);

  // Flushes and closes the file; nothing changes under path yet.
  Status Flush();

  // Flushes and closes the file (unless Flush did); if keep_backup and path exists, renames it
  // to the extension "bak", replacing any older backup (a failure stops
  // here); renames the new file into place; flushes the folder.
  Status Commit(bool keep_backup);

 private:
  NewFile(platform::FileSystem& fs, std::filesystem::path path, std::filesystem::path temp, int fd)
      : fs_(&fs), path_(std::move(path)), temp_(std::move(temp)), fd_(fd) {}
  // Closes the file and removes it after a failure; answers the failure.
  Error Abandon(int err);

  platform::FileSystem* fs_;
  std::filesystem::path path_;
  std::filesystem::path temp_;
  int fd_;  // -1 once closed
  std::uint64_t written_ = 0;
  bool done_ = false;  // committed, or abandoned
  bool flushed_ = false;
};

// Never changes path in place: writes path with the extension "tmp",
// flushes it, optionally renames the old file to the extension "bak",
// renames the new file into place and flushes the folder. Other modules use
// this for their own files too.
Status ReplaceFile(platform::FileSystem& fs, const std::filesystem::path& path,
                   std::span<const std::uint8_t> bytes, bool keep_backup);
Status ReplaceFile(const std::filesystem::path& path,
                   std::span<const std::uint8_t> bytes, bool keep_backup);

// Like ReplaceFile without a backup, but never replaces an existing path:
// the flushed temporary file is linked into place, under a lock on the
// temporary file so that racing processes do not write it at once. Answers
// false when path already exists (the caller reads that file instead).
Result<bool> CreateFileOnce(platform::FileSystem& fs, const std::filesystem::path& path,
                            std::span<const std::uint8_t> bytes);

}  // namespace qantel::store
