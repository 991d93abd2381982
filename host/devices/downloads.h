// save_download: stores a file the page hands over in the user's Downloads
// folder under a free name and shows it in the file manager. show_download
// shows such a file there again (the page's "Show in folder").
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "bridge/command.h"
#include "bridge/module.h"
#include "common/result.h"

namespace qantel::devices {

inline constexpr std::size_t kMaxDownloadNameLength = 120;  // code points
// What a file name may take on the file system, in UTF-8 bytes.
inline constexpr std::size_t kMaxDownloadNameBytes = 255;

// The file name carried in "x-name" as hexadecimal of its UTF-8 bytes, in
// Unicode NFC (so that names that look the same are one name), once every
// rule holds: valid UTF-8, no control, forbidden, bidirectional or invisible
// format character, no leading ".", at most 120 code points and 255 bytes,
// extension exactly "xlsx" or "qantelbak". Fails with "invalid".
Result<std::string> DecodeDownloadName(std::string_view header_value);

// Creates folder/name, or the first free "stem (n).extension" for n = 2, 3 …
// (the stem shortened by whole characters where the number would pass 255
// bytes), exclusively (an existing file is never overwritten, even in a
// race), and writes bytes to it. Errors are the system's text.
Result<std::filesystem::path> SaveDownload(const std::filesystem::path& folder,
                                           std::string_view name,
                                           std::span<const std::uint8_t> bytes);

// The file at `path` when save_download could have made it: directly in
// `folder`, under a name DecodeDownloadName accepts, a regular file and no
// link. Anything else fails with "invalid input".
Result<std::filesystem::path> SavedDownload(const std::filesystem::path& folder, std::string_view path);

void RegisterDownloadCommands(bridge::CommandTable& table);

// The module's start-up step: adds save_download and show_download (it keeps no state).
Status StartDownloadsModule(bridge::ModuleHost& host);

}  // namespace qantel::devices
