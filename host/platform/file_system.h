// The file operations of the store and of the LAN's CA files: the one file
// environment of the host (as LevelDB keeps its Env), behind one small
// interface so that tests can put a power cut between any two operations.
// The real one is the default. Every call answers 0 or an errno.
// Threads: the real one keeps no state, so any thread may call it, several at
// once; one file descriptor is used by one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace qantel::platform {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens path for writing, creating it owner-only (0600) and never through
  // a symbolic link; truncate empties an existing file.
  virtual int OpenForWrite(const std::filesystem::path& path, bool truncate, int& fd) = 0;
  // Opens path for appending, creating it owner-only (0600), never through a
  // symbolic link; every Write goes to the end of the file.
  virtual int OpenForAppend(const std::filesystem::path& path, int& fd) = 0;
  // Appends all of bytes, retrying interrupted and partial writes.
  virtual int Write(int fd, std::span<const std::uint8_t> bytes) = 0;
  virtual int Truncate(int fd) = 0;
  // Cuts the file back to length bytes (the end of its last good record).
  virtual int Resize(int fd, std::uint64_t length) = 0;
  // Flushes the file's data to the disk.
  virtual int Sync(int fd) = 0;
  // Flushes the file's data and what is needed to read it back (its length),
  // not its other metadata: enough for appends to a file that exists.
  virtual int SyncData(int fd) = 0;
  virtual int Close(int fd) = 0;
  // Replaces to, if it exists.
  virtual int Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Fails with EEXIST when to exists.
  virtual int Link(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual int Unlink(const std::filesystem::path& path) = 0;
  // Flushes the folder's entries: without it a rename, link or unlink in it
  // may not survive a power cut.
  virtual int SyncFolder(const std::filesystem::path& folder) = 0;

  // Asks the disk to start writing the given bytes of the file without
  // waiting, so that writing overlaps the work that produces the next ones.
  // A hint only: it makes nothing durable.
  virtual void StartWriteback(int fd, std::uint64_t offset, std::uint64_t length) {}
};

// The operating system's files.
FileSystem& RealFileSystem();

}  // namespace qantel::platform
