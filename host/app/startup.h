// The start-up hook: everything that must succeed before a window opens.
#pragma once

#include <filesystem>
#include <memory>

#include "bridge/command.h"
#include "common/result.h"
#include "store/store.h"

namespace qantel::app {

// What the hook prepared; lives as long as the process.
struct HostServices {
  std::filesystem::path data_folder;
  bridge::HostState state;  // points into the owners below
  std::unique_ptr<store::Store> store;
  // The LAN state is owned here once it joins start-up.
};

// Resolves the data folder, creates "snapshots" in it, and builds the host
// state. The error is the text printed after "error while running Qantel: ".
Result<std::unique_ptr<HostServices>> StartUp();

}  // namespace qantel::app
