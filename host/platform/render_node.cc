#include "platform/render_node.h"

#include <unistd.h>

#include <system_error>

namespace qantel::platform {

bool HasGpuRenderNode(const std::filesystem::path& dri_folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri_folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::filesystem::path& node = it->path();
    if (node.filename().string().starts_with("renderD") &&
        access(node.c_str(), R_OK | W_OK) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace qantel::platform
