#include "app/startup.h"

#include "assets/asset_table.h"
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

  services->lan = std::make_unique<lan::Lan>(assets::EmbeddedAssets());
  services->state.lan = services->lan.get();

  return services;
}

}  // namespace qantel::app
