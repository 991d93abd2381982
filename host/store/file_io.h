// File work of the store: whole-file reads and the replace-file procedure.
// Errors are the "io: " texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"

namespace qantel::store {

// The whole file; nullopt when it does not exist.
Result<std::optional<std::vector<std::uint8_t>>> ReadWholeFile(
    const std::filesystem::path& path);

// Never changes path in place: writes path with the extension "tmp" (mode
// 0600), flushes it, optionally renames the old file to the extension "bak",
// renames the new file into place and flushes the folder.
Status ReplaceFile(const std::filesystem::path& path,
                   std::span<const std::uint8_t> bytes, bool keep_backup);

// Like ReplaceFile without a backup, but never replaces an existing path:
// the flushed temporary file is linked into place, under a lock on the
// temporary file so that racing processes do not write it at once. Answers
// false when path already exists (the caller reads that file instead).
Result<bool> CreateFileOnce(const std::filesystem::path& path,
                            std::span<const std::uint8_t> bytes);

}  // namespace qantel::store
