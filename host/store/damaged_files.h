// Setting a damaged database aside before a recovery writes a new one: the
// database file and its backup are renamed to a dated name beside them in the
// data folder, never deleted or overwritten.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/module.h"
#include "common/result.h"

namespace qantel::store {

// "qantel.db.enc" and "qantel.db.bak" (those that exist) become
// "qantel.db.damaged-YYYY-MM-DD-HH-MM-SS.enc" / ".bak" (local time of `now`;
// "-2", "-3"… when that name is taken). Answers the new names; errors are
// the "io: " texts, and a failure leaves the files not yet renamed in place.
Result<std::vector<std::string>> KeepDamagedFiles(
    const std::filesystem::path& data_dir, std::time_t now);

// Only the database file (a damaged one whose changes were recovered from
// the backup and the journal): its new name, or "" when there is none.
Result<std::string> KeepDamagedDatabaseFile(const std::filesystem::path& data_dir,
                                            std::time_t now);

// The module's start-up step: adds db_keep_damaged, which answers
// {"folder": the data folder, "files": the new names}.
Status StartDamagedFilesModule(bridge::ModuleHost& host);

}  // namespace qantel::store
