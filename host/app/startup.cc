#include "app/startup.h"

#include "app/host_modules.h"
#include "platform/folders.h"

namespace qantel::app {

Result<std::unique_ptr<HostServices>> StartUp() {
  auto folder = platform::DataFolder();
  if (!folder) return Error{folder.error()};
  // Without a session bus (or in a second desktop session) nothing else
  // keeps two copies apart, and their saves would undo each other's files.
  auto lock = platform::LockDataFolder(*folder);
  if (!lock) return Error{lock.error()};
  auto services = std::make_unique<HostServices>(std::move(*lock), *folder);
  for (bridge::ModuleStart start : HostModules()) {
    if (auto started = start(services->modules); !started) return Error{started.error()};
  }
  return services;
}

}  // namespace qantel::app
