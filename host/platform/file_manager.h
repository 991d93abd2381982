// Shows a file selected in the user's file manager.
// Threads: the main thread only: its D-Bus call answers on the main loop.
#pragma once

#include <filesystem>

namespace qantel::platform {

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems);
// if that fails, opens the folder with its default application. Returns at
// once: the work runs on the main loop, and every failure is ignored.
void ShowInFileManager(const std::filesystem::path& file);

}  // namespace qantel::platform
