#include "store/damaged_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "store/store_error.h"

namespace qantel::store {
namespace {

constexpr const char* kKeptFiles[][2] = {{"qantel.db.enc", ".enc"},
                                         {"qantel.db.bak", ".bak"}};

std::string Stamp(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d-%H-%M-%S", &local);
  return text;
}

// Renames without ever replacing an existing file; 0, EEXIST or an errno.
int RenameNoReplace(const std::filesystem::path& from,
                    const std::filesystem::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                RENAME_NOREPLACE) == 0) {
    return 0;
  }
  return errno;
}

int SyncFolder(const std::filesystem::path& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int rc = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return rc;
}

// Renames data_dir/name to the dated name; "" when there is no such file.
Result<std::string> KeepOne(const std::filesystem::path& data_dir, const char* name,
                            const char* extension, const std::string& base) {
  const auto from = data_dir / name;
  if (access(from.c_str(), F_OK) != 0) {
    if (errno == ENOENT) return std::string();
    return IoError(errno);
  }
  for (int n = 1;; ++n) {
    std::string target = base + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
    int rc = RenameNoReplace(from, data_dir / target);
    if (rc == EEXIST) continue;
    if (rc != 0) return IoError(rc);
    return target;
  }
}

}  // namespace

Result<std::string> KeepDamagedDatabaseFile(const std::filesystem::path& data_dir,
                                            std::time_t now) {
  auto kept = KeepOne(data_dir, kKeptFiles[0][0], kKeptFiles[0][1],
                      "qantel.db.damaged-" + Stamp(now));
  if (!kept) return kept;
  if (!kept->empty()) {
    if (int rc = SyncFolder(data_dir); rc != 0) return IoError(rc);
  }
  return kept;
}

Result<std::vector<std::string>> KeepDamagedFiles(
    const std::filesystem::path& data_dir, std::time_t now) {
  const std::string base = "qantel.db.damaged-" + Stamp(now);
  std::vector<std::string> kept;
  for (const auto& [name, extension] : kKeptFiles) {
    auto one = KeepOne(data_dir, name, extension, base);
    if (!one) return Error{one.error()};
    if (!one->empty()) kept.push_back(std::move(*one));
  }
  if (!kept.empty()) {
    if (int rc = SyncFolder(data_dir); rc != 0) return IoError(rc);
  }
  return kept;
}

Status StartDamagedFilesModule(bridge::ModuleHost& host) {
  host.commands().Add(
      "db_keep_damaged",
      [folder = host.data_folder()](bridge::Request&, bridge::Respond respond) {
        auto kept = KeepDamagedFiles(folder, std::time(nullptr));
        if (!kept) return respond(bridge::Reply::Fail(kept.error()));
        respond(bridge::Reply::Json({{"folder", folder.string()}, {"files", *kept}}));
      });
  return Ok{};
}

}  // namespace qantel::store
