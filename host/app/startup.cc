#include "app/startup.h"

#include "platform/folders.h"

namespace qantel::app {

Result<std::unique_ptr<HostServices>> StartUp() {
  auto services = std::make_unique<HostServices>();
  auto folder = platform::DataFolder();
  if (!folder) return Error{folder.error()};
  if (auto prepared = platform::PrepareDataFolder(*folder); !prepared) {
    return Error{prepared.error()};
  }
  services->data_folder = *folder;

  // The database key and the store join here: open the store on the data
  // folder (loading or creating the key), keep it in HostServices, and point
  // services->state.store at it. Its failures end start-up like the ones above.
  //
  // The LAN state joins here too: services->state.lan (stopped at first).

  return services;
}

}  // namespace qantel::app
