#include "platform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/os_error.h"

namespace qantel::platform {
namespace {

namespace fs = std::filesystem;

bool IsAbsolute(const char* value) { return value && value[0] == '/'; }

Result<fs::path> HomeFolder(const EnvLookup& env) {
  const char* home = env("HOME");
  if (IsAbsolute(home)) return fs::path(home);
  if (const passwd* pw = getpwuid(getuid()); pw && IsAbsolute(pw->pw_dir)) {
    return fs::path(pw->pw_dir);
  }
  return Error{"data folder: no home folder (HOME is unset and the user has none)"};
}

Error IoError(int errnum) { return Error{"io: " + OsErrorText(errnum)}; }

}  // namespace

Result<fs::path> ProgramFolder() {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return IoError(error.value());
  return program.parent_path();
}

Result<fs::path> DataFolder(const EnvLookup& env) {
  const char* xdg = env("XDG_DATA_HOME");
  if (IsAbsolute(xdg)) return fs::path(xdg) / kAppId;
  auto home = HomeFolder(env);
  if (!home) return Error{home.error()};
  return *home / ".local" / "share" / kAppId;
}

Result<fs::path> DataFolder() {
  return DataFolder([](const char* name) { return std::getenv(name); });
}

Status MakePrivateFolder(const fs::path& folder) {
  if (folder.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    if (ec) return IoError(ec.value());
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return IoError(errno);
  }
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return IoError(errno);
  if (!S_ISDIR(st.st_mode)) return IoError(ENOTDIR);
  // An existing folder may have been made by hand with wider rights.
  if ((st.st_mode & 07777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
    return IoError(errno);
  }
  return Ok{};
}

}  // namespace qantel::platform
