// The copies' bridge commands: copies_status, copies_choose_folder,
// copies_set_password and copies_make. The page never sends a path: the
// folder comes from the chooser the host shows.
#pragma once

#include "bridge/command.h"
#include "bridge/module.h"
#include "copies/backup_copies.h"
#include "store/serial_worker.h"

namespace qantel::copies {

// choose: how copies_choose_folder asks for a folder (the system's chooser
// in the product). copies_make runs on worker, which must outlive the table.
using FolderChooser = std::function<void(const std::string& title, const std::string& accept,
                                         std::function<void(std::optional<std::filesystem::path>)> done)>;
void RegisterCopiesCommands(bridge::CommandTable& table, BackupCopies& copies, FolderChooser choose,
                            store::SerialWorker& worker);

// The module's start-up step: copies of the store's database, in the data folder's settings.
Status StartCopiesModule(bridge::ModuleHost& host);

}  // namespace qantel::copies
