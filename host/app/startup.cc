#include "app/startup.h"

#include "platform/folders.h"
#include "store/store.h"

namespace qantel::app {

Result<std::unique_ptr<HostServices>> StartUp() {
  auto services = std::make_unique<HostServices>();
  auto folder = platform::DataFolder();
  if (!folder) return Error{folder.error()};
  services->data_folder = *folder;

  auto store = store::OpenStore(*folder);
  if (!store) return Error{store.error()};
  services->store = std::move(*store);
  services->state.store = services->store.get();

  // The LAN state joins here too: services->state.lan (stopped at first).

  return services;
}

}  // namespace qantel::app
