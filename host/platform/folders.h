// Where the application keeps its files on this machine.
// Threads: any thread; DataFolder() reads the environment, which no thread
// may change meanwhile.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "common/result.h"

namespace qantel::platform {

// The application identifier: names the data folder and the GtkApplication.
inline constexpr std::string_view kAppId = "om.qantel.pos";

// Reads an environment variable; null when unset.
using EnvLookup = std::function<const char*(const char* name)>;

// $XDG_DATA_HOME/om.qantel.pos, or ~/.local/share/om.qantel.pos when
// XDG_DATA_HOME is unset, empty or relative (relative values are invalid
// for XDG). Fails when no home folder can be found.
Result<std::filesystem::path> DataFolder();
Result<std::filesystem::path> DataFolder(const EnvLookup& env);

// The folder of the running executable (its own files sit beside it).
Result<std::filesystem::path> ProgramFolder();

// Creates folder owner-only (0700) with any missing parents, and makes an
// existing folder owner-only again. Errors read "io: " + the system's text.
Status MakePrivateFolder(const std::filesystem::path& folder);

}  // namespace qantel::platform
