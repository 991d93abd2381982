#include "app/startup.h"

#include "app/host_modules.h"
#include "platform/folders.h"

namespace qantel::app {

Result<std::unique_ptr<HostServices>> StartUp() {
  auto folder = platform::DataFolder();
  if (!folder) return Error{folder.error()};
  auto services = std::make_unique<HostServices>(*folder);
  for (bridge::ModuleStart start : HostModules()) {
    if (auto started = start(services->modules); !started) return Error{started.error()};
  }
  return services;
}

}  // namespace qantel::app
