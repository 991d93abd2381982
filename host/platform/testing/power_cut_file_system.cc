#include "platform/testing/power_cut_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace qantel::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

fs::path Normal(const fs::path& path) { return path.lexically_normal(); }

}  // namespace

bool PowerCutFileSystem::PowerOn() {
  std::int64_t index = operations_++;
  return cut_at_ < 0 || index < cut_at_;
}

void PowerCutFileSystem::Learn(const fs::path& path) {
  if (!known_.insert(path).second) return;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  // Whatever was there before this file system saw it is on the disk.
  Node node = static_cast<Node>(flushed_.size());
  flushed_.push_back(ReadAll(path));
  live_[path] = node;
  durable_[path] = node;
}

void PowerCutFileSystem::Record(Change change) {
  Apply(change, live_);
  pending_.push_back(std::move(change));
}

void PowerCutFileSystem::Apply(const Change& change, std::map<fs::path, Node>& names) {
  for (const auto& [name, node] : change.names) {
    if (node) {
      names[name] = *node;
    } else {
      names.erase(name);
    }
  }
}

int PowerCutFileSystem::OpenForWrite(const fs::path& raw, bool truncate, int& fd) {
  return Open(raw, truncate ? O_TRUNC : 0, fd);
}

int PowerCutFileSystem::OpenForAppend(const fs::path& raw, int& fd) {
  return Open(raw, O_APPEND, fd);
}

int PowerCutFileSystem::Open(const fs::path& raw, int flags, int& fd) {
  if (!PowerOn()) return EIO;
  fs::path path = Normal(raw);
  Learn(path);
  fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | flags, 0600);
  if (fd < 0) return errno;
  auto existing = live_.find(path);
  if (existing != live_.end()) {
    open_[fd] = existing->second;  // truncated in place: the old data stays until Sync
  } else {
    Node node = static_cast<Node>(flushed_.size());
    flushed_.emplace_back();  // never flushed: empty after a cut
    open_[fd] = node;
    Record({path.parent_path(), {{path, node}}});
  }
  return 0;
}

int PowerCutFileSystem::Write(int fd, std::span<const std::uint8_t> bytes) {
  if (!PowerOn()) return EIO;
  return platform::RealFileSystem().Write(fd, bytes);
}

int PowerCutFileSystem::Truncate(int fd) {
  if (!PowerOn()) return EIO;
  return platform::RealFileSystem().Truncate(fd);
}

int PowerCutFileSystem::Resize(int fd, std::uint64_t length) {
  if (!PowerOn()) return EIO;
  return platform::RealFileSystem().Resize(fd, length);
}

int PowerCutFileSystem::Sync(int fd) {
  if (!PowerOn()) return EIO;
  auto node = open_.find(fd);
  if (node == open_.end()) return EBADF;
  struct stat info;
  if (fstat(fd, &info) != 0) return errno;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(info.st_size));
  if (pread(fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size())) return EIO;
  flushed_[node->second] = std::move(data);
  return 0;
}

int PowerCutFileSystem::Close(int fd) {
  // A dead process's descriptors close too; nothing reaches the disk.
  open_.erase(fd);
  int rc = close(fd);
  if (!PowerOn()) return EIO;
  return rc == 0 ? 0 : errno;
}

int PowerCutFileSystem::Rename(const fs::path& raw_from, const fs::path& raw_to) {
  if (!PowerOn()) return EIO;
  fs::path from = Normal(raw_from), to = Normal(raw_to);
  Learn(from);
  Learn(to);
  if (rename(from.c_str(), to.c_str()) != 0) return errno;
  auto node = live_.find(from);
  if (node != live_.end()) Record({from.parent_path(), {{from, std::nullopt}, {to, node->second}}});
  return 0;
}

int PowerCutFileSystem::Link(const fs::path& raw_from, const fs::path& raw_to) {
  if (!PowerOn()) return EIO;
  fs::path from = Normal(raw_from), to = Normal(raw_to);
  Learn(from);
  Learn(to);
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  auto node = live_.find(from);
  if (node != live_.end()) Record({to.parent_path(), {{to, node->second}}});
  return 0;
}

int PowerCutFileSystem::Unlink(const fs::path& raw) {
  if (!PowerOn()) return EIO;
  fs::path path = Normal(raw);
  Learn(path);
  if (unlink(path.c_str()) != 0) return errno;
  Record({path.parent_path(), {{path, std::nullopt}}});
  return 0;
}

int PowerCutFileSystem::SyncFolder(const fs::path& raw) {
  if (!PowerOn()) return EIO;
  fs::path folder = Normal(raw);
  std::vector<Change> still;
  for (Change& change : pending_) {
    if (change.folder == folder) {
      Apply(change, durable_);
    } else {
      still.push_back(std::move(change));
    }
  }
  pending_ = std::move(still);
  return 0;
}

void PowerCutFileSystem::ApplyPowerCut(std::size_t kept) {
  for (std::size_t i = 0; i < kept && i < pending_.size(); ++i) Apply(pending_[i], durable_);
  pending_.clear();
  for (const fs::path& path : known_) unlink(path.c_str());
  for (const auto& [path, node] : durable_) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(flushed_[node].data()),
              static_cast<std::streamsize>(flushed_[node].size()));
  }
  live_ = durable_;
  cut_at_ = -1;
}

}  // namespace qantel::testing
