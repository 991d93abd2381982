// The start-up hook: everything that must succeed before a window opens.
#pragma once

#include <memory>

#include "bridge/module.h"
#include "common/result.h"
#include "platform/folder_lock.h"

namespace qantel::app {

// What the hook prepared; lives as long as the process.
struct HostServices {
  HostServices(platform::FolderLock lock, std::filesystem::path data_folder)
      : lock(std::move(lock)), modules(std::move(data_folder)) {}
  // No other process works in the data folder while this one runs.
  platform::FolderLock lock;
  // The modules' state and the command table their commands are bound to.
  bridge::ModuleHost modules;
};

// Resolves the data folder, takes its lock and starts every host module in
// order. The error is the text printed after "error while running Qantel: ".
Result<std::unique_ptr<HostServices>> StartUp();

}  // namespace qantel::app
