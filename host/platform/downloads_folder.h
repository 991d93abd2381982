// The user's Downloads folder: the XDG download folder, else ~/Downloads.
// Threads: any thread (GLib reads its cached user folders under its own lock).
#pragma once

#include <filesystem>

#include "common/result.h"

namespace qantel::platform {

// Created when missing. The error is a text for the page.
Result<std::filesystem::path> DownloadsFolder();

}  // namespace qantel::platform
