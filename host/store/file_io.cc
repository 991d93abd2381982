#include "store/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/store_error.h"

namespace qantel::store {
namespace {

// Closes a descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool Exists(const std::filesystem::path& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::filesystem::path WithExtension(std::filesystem::path path, const char* extension) {
  return path.replace_extension(extension);
}

Result<std::optional<std::vector<std::uint8_t>>> ReadWholeFile(
    const std::filesystem::path& path) {
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) {
    if (errno == ENOENT) return std::optional<std::vector<std::uint8_t>>();
    return IoError(errno);
  }
  struct stat info;
  if (fstat(fd.get(), &info) != 0) return IoError(errno);
  if (S_ISDIR(info.st_mode)) return IoError(EISDIR);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  // Read to the end even if the file grew since fstat. The end is found with
  // a small probe: growing a full vector would copy a 512 MiB image into a
  // buffer twice its size.
  std::uint8_t probe[4096];
  for (;;) {
    bool full = done == bytes.size();
    std::uint8_t* into = full ? probe : bytes.data() + done;
    std::size_t room = full ? sizeof probe : bytes.size() - done;
    ssize_t n = read(fd.get(), into, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return IoError(errno);
    if (n == 0) break;
    if (full) bytes.insert(bytes.end(), probe, probe + n);
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return std::optional(std::move(bytes));
}

Result<NewFile> NewFile::Create(platform::FileSystem& fs, std::filesystem::path path) {
  auto temp = WithExtension(path, "tmp");
  int fd = -1;
  if (int err = fs.OpenForWrite(temp, /*truncate=*/true, fd)) return IoError(err);
  // A temporary file left by an earlier run may carry wider rights.
  if (fchmod(fd, 0600) != 0) {
    int err = errno;
    fs.Close(fd);
    return IoError(err);
  }
  return NewFile(fs, std::move(path), std::move(temp), fd);
}

NewFile::NewFile(NewFile&& other) noexcept
    : fs_(other.fs_),
      path_(std::move(other.path_)),
      temp_(std::move(other.temp_)),
      fd_(other.fd_),
      written_(other.written_),
      done_(other.done_),
      flushed_(other.flushed_) {
  other.fd_ = -1;
  other.done_ = true;
}

NewFile::~NewFile() {
  if (!done_ && !flushed_) Abandon(0);
}

Error NewFile::Abandon(int err) {
  done_ = true;
  if (fd_ >= 0) fs_->Close(fd_);
  fd_ = -1;
  fs_->Unlink(temp_);
  return IoError(err);
}

Status NewFile::Append(std::span<const std::uint8_t> bytes) {
  if (done_ || fd_ < 0) return IoError(EBADF);
  if (int err = fs_->Write(fd_, bytes)) return Abandon(err);
  fs_->StartWriteback(fd_, written_, bytes.size());
  written_ += bytes.size();
  return Ok{};
}

Status NewFile::Flush() {
  if (done_ || fd_ < 0) return IoError(EBADF);
  if (int err = fs_->Sync(fd_)) return Abandon(err);
  int fd = fd_;
  fd_ = -1;
  if (int err = fs_->Close(fd)) return Abandon(err);
  flushed_ = true;
  return Ok{};
}

Status NewFile::Commit(bool keep_backup) {
  if (!flushed_) {
    if (auto flushed = Flush(); !flushed) return flushed;
  }
  if (done_) return IoError(EBADF);
  done_ = true;  // complete from here on: kept if a rename fails
  if (keep_backup && Exists(path_)) {
    if (int err = fs_->Rename(path_, WithExtension(path_, "bak"))) return IoError(err);
  }
  if (int err = fs_->Rename(temp_, path_)) return IoError(err);
  if (int err = fs_->SyncFolder(path_.parent_path())) return IoError(err);
  return Ok{};
}

Status ReplaceFile(platform::FileSystem& fs, const std::filesystem::path& path,
                   std::span<const std::uint8_t> bytes, bool keep_backup) {
  auto file = NewFile::Create(fs, path);
  if (!file) return Error{file.error()};
  if (auto appended = file->Append(bytes); !appended) return appended;
  return file->Commit(keep_backup);
}

Status ReplaceFile(const std::filesystem::path& path,
                   std::span<const std::uint8_t> bytes, bool keep_backup) {
  return ReplaceFile(platform::RealFileSystem(), path, bytes, keep_backup);
}

Result<bool> CreateFileOnce(platform::FileSystem& fs, const std::filesystem::path& path,
                            std::span<const std::uint8_t> bytes) {
  auto temp = WithExtension(path, "tmp");
  int raw = -1;
  if (int err = fs.OpenForWrite(temp, /*truncate=*/false, raw)) return IoError(err);
  // Closed through the file system on every path out.
  struct Closer {
    platform::FileSystem& fs;
    int fd;
    ~Closer() {
      if (fd >= 0) fs.Close(fd);
    }
  } closer{fs, raw};
  while (flock(raw, LOCK_EX) != 0) {
    if (errno != EINTR) return IoError(errno);
  }
  if (Exists(path)) {
    fs.Unlink(temp);
    return false;
  }
  if (int err = fs.Truncate(raw)) return IoError(err);
  if (fchmod(raw, 0600) != 0) return IoError(errno);
  if (int err = fs.Write(raw, bytes)) return IoError(err);
  if (int err = fs.Sync(raw)) return IoError(err);
  bool created = true;
  if (int err = fs.Link(temp, path)) {
    if (err != EEXIST) return IoError(err);
    created = false;
  }
  fs.Unlink(temp);
  if (int err = fs.SyncFolder(path.parent_path())) return IoError(err);
  closer.fd = -1;
  if (int err = fs.Close(raw)) return IoError(err);
  return created;
}

}  // namespace qantel::store
