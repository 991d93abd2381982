#include "platform/downloads_folder.h"

#include <glib.h>

#include <cerrno>

#include "platform/os_error.h"

namespace qantel::platform {

Result<std::filesystem::path> DownloadsFolder() {
  std::filesystem::path folder;
  if (const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) {
    folder = xdg;
  } else {
    folder = std::filesystem::path(g_get_home_dir()) / "Downloads";
  }
  if (!folder.is_absolute()) return Error{"no Downloads folder for this user"};
  if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
    return Error{"the Downloads folder " + folder.string() +
                 " cannot be made: " + OsErrorText(errno)};
  }
  return folder;
}

}  // namespace qantel::platform
