// A FileSystem for tests that stops at a chosen operation, as if the power
// went out there, and then leaves on disk only what a power cut would:
// data not flushed with Sync is dropped, and folder changes (creations,
// renames, links, unlinks) not flushed with SyncFolder are undone. The
// technique of LevelDB's fault-injection tests and SQLite's crash tests.
//
//   PowerCutFileSystem fs(cut_at);   // operations 0 .. cut_at-1 happen
//   ... run the store on fs ...      // from cut_at on, every call fails (EIO)
//   fs.ApplyPowerCut(kept);          // the disk as the power cut left it
// Threads: one thread at a time, as the tests drive it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/file_system.h"

namespace qantel::testing {

class PowerCutFileSystem : public platform::FileSystem {
 public:
  // cut_at: index of the first operation that does not happen; -1: none.
  explicit PowerCutFileSystem(std::int64_t cut_at = -1) : cut_at_(cut_at) {}

  // Operations attempted so far (those after the cut included).
  std::int64_t operations() const { return operations_; }
  // Folder changes made but not yet flushed.
  std::size_t unflushed_folder_changes() const { return pending_.size(); }

  // Rewrites every file this file system touched to what survives the cut.
  // The first `kept` unflushed folder changes survive too, in order (a disk
  // may have written some of them on its own).
  void ApplyPowerCut(std::size_t kept = 0);

  int OpenForWrite(const std::filesystem::path& path, bool truncate, int& fd) override;
  int OpenForAppend(const std::filesystem::path& path, int& fd) override;
  int Write(int fd, std::span<const std::uint8_t> bytes) override;
  int Truncate(int fd) override;
  int Resize(int fd, std::uint64_t length) override;
  int Sync(int fd) override;
  int SyncData(int fd) override { return Sync(fd); }
  int Close(int fd) override;
  int Rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Link(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int Unlink(const std::filesystem::path& path) override;
  int SyncFolder(const std::filesystem::path& folder) override;

 private:
  using Node = int;  // a file's contents, whatever names it has
  // One folder change: each name now names the node, or nothing.
  struct Change {
    std::filesystem::path folder;
    std::vector<std::pair<std::filesystem::path, std::optional<Node>>> names;
  };

  // False once the power is out; counts the operation.
  bool PowerOn();
  // Learns what the disk holds under path the first time it is named.
  void Learn(const std::filesystem::path& path);
  int Open(const std::filesystem::path& path, int flags, int& fd);
  void Record(Change change);
  static void Apply(const Change& change, std::map<std::filesystem::path, Node>& names);

  std::int64_t cut_at_;
  std::int64_t operations_ = 0;
  std::vector<std::vector<std::uint8_t>> flushed_;  // per node: its data as of its last Sync
  std::map<std::filesystem::path, Node> live_;     // names as the running program sees them
  std::map<std::filesystem::path, Node> durable_;  // names as the disk holds them
  std::set<std::filesystem::path> known_;          // every path learnt
  std::vector<Change> pending_;                    // folder changes not yet flushed, in order
  std::map<int, Node> open_;                       // descriptor → node
};

}  // namespace qantel::testing
