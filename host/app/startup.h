// The start-up hook: everything that must succeed before a window opens.
#pragma once

#include <filesystem>
#include <memory>

#include "bridge/command.h"
#include "common/result.h"
#include "lan/lan_service.h"
#include "store/store.h"

namespace qantel::app {

// What the hook prepared; lives as long as the process.
struct HostServices {
  std::filesystem::path data_folder;
  bridge::HostState state;  // points into the owners below
  std::unique_ptr<store::Store> store;
  std::unique_ptr<lan::Lan> lan;  // stopped at first
};

// Resolves the data folder, creates "snapshots" in it, and builds the host
// state. The error is the text printed after "error while running Qantel: ".
Result<std::unique_ptr<HostServices>> StartUp();

}  // namespace qantel::app
