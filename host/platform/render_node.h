// Whether this machine offers the web view a GPU to draw with.
// Threads: any thread; asked once, at start-up.
#pragma once

#include <filesystem>

namespace qantel::platform {

// True when the folder of DRM devices (/dev/dri) holds a render node
// ("renderD128" …) that this user may open for reading and writing. Without
// one, every GL context is Mesa's software renderer, and the web view's
// accelerated compositing then shows frames seconds late (a blank window on a
// fresh start), so the main window draws without it.
bool HasGpuRenderNode(const std::filesystem::path& dri_folder = "/dev/dri");

}  // namespace qantel::platform
