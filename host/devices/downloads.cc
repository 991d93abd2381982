#include "devices/downloads.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "bridge/args.h"
#include "bridge/request_checks.h"
#include "platform/downloads_folder.h"
#include "platform/file_manager.h"
#include "platform/os_error.h"

namespace qantel::devices {
namespace {

constexpr const char* kInvalid = "invalid";
constexpr const char* kInvalidInput = "invalid input";
// Past this many taken names something else is wrong; answer the last error.
constexpr int kMaxNumber = 10000;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsForbidden(gunichar c) {
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  // Bidirectional controls and invisible characters make a name show as
  // another ("report\u202Exslx.exe"), or two names look alike.
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
      (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF) {
    return true;
  }
  switch (c) {
    case '<': case '>': case ':': case '"': case '/': case '\\': case '|':
    case '?': case '*':
      return true;
    default:
      return false;
  }
}

// "stem (n).extension", the stem shortened by whole characters to fit the
// file system's limit.
std::string NumberedName(std::string stem, int n, const std::string& extension) {
  std::string suffix = " (" + std::to_string(n) + ")." + extension;
  while (!stem.empty() && stem.size() + suffix.size() > kMaxDownloadNameBytes) {
    stem.resize(g_utf8_find_prev_char(stem.data(), stem.data() + stem.size()) - stem.data());
  }
  return stem + suffix;
}

// 0 or an errno.
int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR) return errno;
  }
  return fsync(fd) == 0 ? 0 : errno;
}

bridge::Reply SaveDownloadCommand(bridge::Request& request) {
  auto header = bridge::PrintableHeader(request, "x-name");
  if (!header) return bridge::Reply::Fail(kInvalid);
  auto name = DecodeDownloadName(*header);
  if (!name) return bridge::Reply::Fail(name.error());
  if (!request.raw_body ||
      !bridge::IsAcceptedRawBodySize(request.raw_body->size())) {
    return bridge::Reply::Fail(kInvalid);
  }
  auto folder = platform::DownloadsFolder();
  if (!folder) return bridge::Reply::Fail(folder.error());
  auto saved = SaveDownload(*folder, *name, *request.raw_body);
  if (!saved) return bridge::Reply::Fail(saved.error());
  platform::ShowInFileManager(*saved);
  return bridge::Reply::Json(saved->string());
}

bridge::Reply ShowDownloadCommand(bridge::Request& request) {
  auto path = bridge::StringArg(request, "path");
  if (!path) return bridge::Reply::Fail(kInvalid);
  auto folder = platform::DownloadsFolder();
  if (!folder) return bridge::Reply::Fail(folder.error());
  auto file = SavedDownload(*folder, *path);
  if (!file) return bridge::Reply::Fail(file.error());
  platform::ShowInFileManager(*file);
  return bridge::Reply::Json(nullptr);
}

// The rules of a download name, on the decoded UTF-8 text.
Result<std::string> CheckedName(std::string name) {
  // Strict: no overlong forms, surrogates or NUL bytes.
  if (!g_utf8_validate_len(name.data(), name.size(), nullptr)) {
    return Error{kInvalid};
  }
  gchar* composed = g_utf8_normalize(name.data(), static_cast<gssize>(name.size()),
                                     G_NORMALIZE_NFC);
  if (!composed) return Error{kInvalid};
  name = composed;
  g_free(composed);
  std::size_t length = 0;
  for (const char* p = name.data(); p < name.data() + name.size();
       p = g_utf8_next_char(p)) {
    if (IsForbidden(g_utf8_get_char(p))) return Error{kInvalid};
    ++length;
  }
  auto dot = name.rfind('.');
  if (name.empty() || name[0] == '.' || length > kMaxDownloadNameLength ||
      name.size() > kMaxDownloadNameBytes || dot == std::string::npos) {
    return Error{kInvalid};
  }
  std::string_view extension = std::string_view(name).substr(dot + 1);
  if (extension != "xlsx" && extension != "qantelbak") return Error{kInvalid};
  return name;
}

}  // namespace

Result<std::string> DecodeDownloadName(std::string_view header_value) {
  if (!bridge::IsPrintableHeaderValue(header_value) ||
      header_value.size() % 2 != 0) {
    return Error{kInvalid};
  }
  std::string name;
  for (std::size_t i = 0; i < header_value.size(); i += 2) {
    int high = HexDigit(header_value[i]), low = HexDigit(header_value[i + 1]);
    if (high < 0 || low < 0) return Error{kInvalid};
    name.push_back(static_cast<char>(high * 16 + low));
  }
  return CheckedName(std::move(name));
}

Result<std::filesystem::path> SavedDownload(const std::filesystem::path& folder, std::string_view path) {
  std::filesystem::path file(path);
  std::filesystem::path home = folder.lexically_normal();
  if (!home.has_filename()) home = home.parent_path();  // a trailing "/"
  std::string name = file.filename().string();
  auto checked = CheckedName(name);
  if (!file.is_absolute() || !checked || *checked != name ||
      file.lexically_normal() != file || file.parent_path() != home) {
    return Error{kInvalidInput};
  }
  struct stat info;
  if (lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return Error{kInvalidInput};
  return file;
}

Result<std::filesystem::path> SaveDownload(const std::filesystem::path& folder,
                                           std::string_view name,
                                           std::span<const std::uint8_t> bytes) {
  auto dot = name.rfind('.');
  std::string stem(name.substr(0, dot)), extension(name.substr(dot + 1));
  int last_error = EEXIST;
  for (int n = 1; n <= kMaxNumber; ++n) {
    auto target = folder / (n == 1 ? std::string(name) : NumberedName(stem, n, extension));
    int fd = open(target.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      last_error = errno;
      if (last_error == EEXIST) continue;
      break;
    }
    int error = WriteAll(fd, bytes);
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      unlink(target.c_str());  // ours alone: created exclusively above
      return Error{platform::OsErrorText(error)};
    }
    return target;
  }
  return Error{platform::OsErrorText(last_error)};
}

void RegisterDownloadCommands(bridge::CommandTable& table) {
  table.Add("save_download",
            [](bridge::Request& request, bridge::Respond respond) {
              respond(SaveDownloadCommand(request));
            });
  table.Add("show_download", {{"path", bridge::Param::Type::kString}},
            [](bridge::Request& request, bridge::Respond respond) {
              respond(ShowDownloadCommand(request));
            });
}

Status StartDownloadsModule(bridge::ModuleHost& host) {
  RegisterDownloadCommands(host.commands());
  return Ok{};
}

}  // namespace qantel::devices
