#include "store/store.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>

#include "bridge/request_checks.h"
#include "platform/data_protection.h"
#include "platform/folders.h"
#include "store/database_key.h"
#include "store/damaged_files.h"
#include "store/day_text.h"
#include "store/file_io.h"
#include "store/sealed_file.h"
#include "store/store_error.h"

namespace qantel::store {
namespace {

constexpr const char* kBackupFileName = "qantel.db.bak";
constexpr const char* kTempFileName = "qantel.db.tmp";

using MaybeImage = Result<std::optional<std::vector<std::uint8_t>>>;

bool IsImage(const MaybeImage& read) { return read && read->has_value(); }

}  // namespace

Store::Store(std::filesystem::path data_dir, platform::AesGcm cipher, platform::FileSystem& fs)
    : data_dir_(std::move(data_dir)), cipher_(std::move(cipher)), fs_(fs) {}

std::optional<Store::FileIdentity> Store::IdentityOf(const std::filesystem::path& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

Store::~Store() {
  appends_.Stop();
  {
    std::lock_guard lock(worker_lock_);
    stopping_ = true;
  }
  worker_wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  CloseJournal();
}

namespace {

std::int64_t NowMs() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string IsoTime(std::int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", text, static_cast<int>(ms % 1000));
  return out;
}

// The journals in the data folder whose headers open.
std::vector<Journal> ReadJournals(const platform::AesGcm& cipher, const std::filesystem::path& dir) {
  std::vector<Journal> journals;
  for (const char* name : {kJournalFileName, kBackupJournalFileName, "qantel-journal.tmp"}) {
    auto read = ReadJournal(cipher, dir / name);
    if (read && read->has_value()) journals.push_back(std::move(**read));
  }
  return journals;
}

}  // namespace

// One way of bringing the stored database back: an image and the records
// that follow it.
struct Store::Composed {
  std::vector<std::uint8_t> image;
  const char* source = nullptr;  // the image's file; null for "no image yet"
  BaseId base{};
  std::optional<std::uint64_t> sequence;  // reached; nullopt when the image's place is unknown
  std::int64_t last_time_ms = 0;  // of the last record applied
  // The journal that belongs to the database file, applied without a gap.
  bool clean = false;
  bool main_opened = false;
  std::uint64_t newest = 0;  // the newest change any journal holds
  Counters marks;
  // The image's own place in the sequence, and the records applied after it.
  std::uint64_t start_sequence = 0;
  std::vector<const JournalRecord*> applied;
  std::vector<Journal> journals;  // what `applied` points into
};

Result<Store::Composed> Store::Compose(std::optional<std::uint64_t> upto) {
  std::vector<Journal> journals = ReadJournals(cipher_, data_dir_);
  std::uint64_t newest = 0;
  Counters marks;
  for (const Journal& j : journals) {
    newest = std::max(newest, j.last_sequence());
    RaiseCounters(marks, j.marks);
    // Each record carries every counter as it stood after it, and counters
    // only grow between a journal's base and its end: the last one is enough.
    if (!j.records.empty()) RaiseCounters(marks, CountersOf(j.records.back().change));
  }
  const std::uint64_t target = upto ? std::min(*upto, newest) : newest;
  auto limit = [&](std::uint64_t sequence) { return !upto || sequence <= *upto; };

  // Follows the records from state `from` on, through every journal that continues it.
  auto follow = [&](Composed& c) {
    for (bool moved = true; moved && c.sequence;) {
      moved = false;
      for (const Journal& j : journals) {
        if (j.base_sequence > *c.sequence || j.last_sequence() <= *c.sequence) continue;
        for (const JournalRecord& r : j.records) {
          if (r.sequence <= *c.sequence || !limit(r.sequence)) continue;
          ApplyRecord(c.image, r.change);
          c.applied.push_back(&r);
          c.sequence = r.sequence;
          c.last_time_ms = r.time_ms;
          moved = true;
        }
      }
    }
  };
  auto start = [&](Composed& c, bool is_image) {
    const Journal* own = nullptr;
    for (const Journal& j : journals) {
      if (j.base == c.base && (!own || j.last_sequence() > own->last_sequence())) own = &j;
    }
    if (own) {
      c.sequence = own->base_sequence;
      c.start_sequence = own->base_sequence;
    } else if (journals.empty() && is_image) {
      c.sequence = 0;  // no journal yet: the image is all there is
    }
    follow(c);
  };

  std::optional<Composed> best;
  std::optional<Error> main_error, backup_error;
  bool any_file = false;
  for (const char* name : {kDatabaseFileName, kTempFileName, kBackupFileName}) {
    auto read = ReadWholeFile(Path(name));
    if (!read) {
      (name == kBackupFileName ? backup_error : main_error) = Error{read.error()};
      continue;
    }
    if (!read->has_value()) continue;
    if (name != kTempFileName) any_file = true;
    auto image = OpenSealed(cipher_, kDatabaseLabel, **read);
    if (!image) {
      if (name == kDatabaseFileName) main_error = Error{image.error()};
      if (name == kBackupFileName) backup_error = Error{image.error()};
      continue;
    }
    Composed c;
    c.image = std::move(*image);
    c.source = name;
    c.base = *BaseIdOf(**read);
    c.main_opened = name == kDatabaseFileName;
    start(c, true);
    if (name == kDatabaseFileName) {
      auto own = std::find_if(journals.begin(), journals.end(),
                              [&](const Journal& j) { return j.base == c.base; });
      // Its journal is the one appends go to, whole, and nothing newer is elsewhere.
      c.clean = journals.empty() ||
                (own != journals.end() && own->path == Path(kJournalFileName) &&
                 !own->tail_dropped && c.sequence == own->last_sequence());
    }
      bool better = !best || (c.sequence && (!best->sequence || *c.sequence > *best->sequence));
    if (better) best = std::move(c);
    if (best->sequence && *best->sequence >= target) break;  // nothing newer to find
  }
  // A new shop's changes before its first image: the journal on "no image".
  if (!best || !best->sequence || *best->sequence < target) {
    Composed empty;
    start(empty, false);
    if (empty.sequence && (!best || !best->sequence || *empty.sequence > *best->sequence)) {
      best = std::move(empty);
    }
  }
  if (!best) {
    if (backup_error) return *backup_error;
    if (main_error) return *main_error;
    if (any_file) return Error{kDamaged};
    best = Composed{};
    best->sequence = 0;
    best->clean = journals.empty();
  }
  if (main_error && best->source != kDatabaseFileName) best->clean = false;
  best->newest = newest;
  best->marks = std::move(marks);
  if (!best->sequence) best->clean = false;
  Composed out = std::move(*best);
  out.journals = std::move(journals);  // moving a vector keeps its elements where they are
  return out;
}

Result<std::vector<std::uint8_t>> Store::LoadDatabase() {
  std::lock_guard lock(write_lock_);
  {
    std::lock_guard journal(journal_lock_);
    CloseJournal();
    report_ = {};
  }
  auto composed = Compose(std::nullopt);
  if (!composed) return Error{composed.error()};
  LoadReport report;
  report.marks = composed->marks;
  std::uint64_t reached = composed->sequence.value_or(0);
  if (reached < composed->newest) {
    report.lost_after = composed->last_time_ms > 0 ? IsoTime(composed->last_time_ms) : "";
  }
  {
    std::lock_guard journal(journal_lock_);
    marks_ = composed->marks;
    image_size_ = composed->image.size();
  }
  if (composed->clean && composed->source == kDatabaseFileName) {
    // The usual start: the database file and its journal, nothing lost.
    known_main_ = IdentityOf(Path(kDatabaseFileName));
    {
      std::lock_guard journal(journal_lock_);
      base_ = composed->base;
      sequence_ = reached;
      auto size = ReadWholeFile(Path(kJournalFileName));
      journal_bytes_ = size && size->has_value() ? (*size)->size() : 0;
    }
    // The journal is opened (or written) at the first change.
  } else if (composed->source == nullptr && composed->clean) {
    // A new shop: the journal starts on no image.
    std::lock_guard journal(journal_lock_);
    base_ = BaseId{};
    sequence_ = 0;
    journal_bytes_ = 0;
  } else {
    // Anything else (a damaged database file, a torn or damaged journal, an
    // interrupted checkpoint) gets a clean new base at once, after the
    // newest change any file holds, so that no sequence number is reused.
    {
      std::lock_guard journal(journal_lock_);
      sequence_ = std::max(reached, composed->newest);
    }
    if (composed->source == kBackupFileName && composed->sequence) {
      // The backup stays the backup: its journal gets every change that
      // brought it to the new database file, so that it reaches it again.
      const BaseId& id = composed->base;
      std::vector<std::uint8_t> bytes = JournalHeader(cipher_, id, composed->start_sequence, marks_);
      for (const JournalRecord* r : composed->applied) {
        auto sealed = SealRecord(cipher_, id, r->sequence, r->time_ms, r->change);
        bytes.insert(bytes.end(), sealed.begin(), sealed.end());
      }
      if (auto written = ReplaceFile(fs_, Path(kBackupJournalFileName), bytes, false); !written) {
        return Error{written.error()};
      }
    }
    if (!composed->image.empty()) {
      auto installed = Install(composed->image, std::max(reached, composed->newest));
      if (!installed) return Error{installed.error()};
    }
  }
  {
    std::lock_guard journal(journal_lock_);
    report.set_aside.insert(report.set_aside.end(), report_.set_aside.begin(), report_.set_aside.end());
    report_ = std::move(report);
    loaded_ = true;
  }
  return std::move(composed->image);
}

LoadReport Store::last_load() const {
  std::lock_guard journal(journal_lock_);
  LoadReport out = report_;
  out.marks = marks_;
  return out;
}

bool Store::MainFileIsGood() {
  auto main_path = data_dir_ / kDatabaseFileName;
  auto identity = IdentityOf(main_path);
  if (!identity) return false;
  if (known_main_ && *identity == *known_main_) return true;
  // Not the file we know: it must open before it may replace the backup.
  if (!IsImage(ReadSealed(cipher_, main_path, kDatabaseLabel))) return false;
  known_main_ = identity;
  return true;
}

Status Store::Install(std::span<const std::uint8_t> image, std::uint64_t base) {
  bool keep_backup = MainFileIsGood();
  if (!keep_backup) {
    // A database file that does not open is set aside, never overwritten.
    auto kept = KeepDamagedDatabaseFile(data_dir_, std::time(nullptr));
    if (!kept) return Error{kept.error()};
    if (!kept->empty()) {
      std::lock_guard journal(journal_lock_);
      report_.set_aside.push_back(*kept);
    }
  }
  auto file = NewFile::Create(fs_, Path(kDatabaseFileName));
  if (!file) return Error{file.error()};
  BaseId id;
  if (auto sealed = SealInto(cipher_, kDatabaseLabel, image, *file, &id); !sealed) return sealed;
  if (auto flushed = file->Flush(); !flushed) return flushed;

  // From here appends wait: the records that arrived while the image was
  // written go into the new journal, re-sealed on the new base.
  std::lock_guard journal(journal_lock_);
  auto journal_file = NewFile::Create(fs_, Path(kJournalFileName));
  if (!journal_file) return Error{journal_file.error()};
  std::vector<std::uint8_t> bytes = JournalHeader(cipher_, id, base, marks_);
  if (bytes.empty()) return Error{kInvalidInput};
  std::uint64_t carried = 0;
  for (const JournalRecord& r : collected_) {
    if (r.sequence <= base) continue;
    auto sealed = SealRecord(cipher_, id, r.sequence, r.time_ms, r.change);
    if (sealed.empty()) return Error{kInvalidInput};
    bytes.insert(bytes.end(), sealed.begin(), sealed.end());
    carried += sealed.size();
  }
  collecting_ = false;
  collected_.clear();
  if (auto appended = journal_file->Append(bytes); !appended) return appended;
  if (auto flushed = journal_file->Flush(); !flushed) return flushed;
  CloseJournal();
  if (auto committed = file->Commit(keep_backup); !committed) return committed;
  known_main_ = IdentityOf(Path(kDatabaseFileName));
  // The old journal belongs to the old file, which is the backup now.
  if (keep_backup) {
    if (int err = fs_.Rename(Path(kJournalFileName), Path(kBackupJournalFileName));
        err && err != ENOENT) {
      return IoError(err);
    }
  }
  if (auto committed = journal_file->Commit(/*keep_backup=*/false); !committed) return committed;
  base_ = id;
  sequence_ = std::max(sequence_, base);
  journal_bytes_ = bytes.size();
  image_size_ = image.size();
  return OpenJournalLocked();
}

Status Store::SaveDatabase(std::span<const std::uint8_t> image) {
  if (!bridge::IsAcceptedRawBodySize(image.size())) return Error{kInvalidInput};
  std::lock_guard lock(write_lock_);
  std::uint64_t base;
  {
    // A whole new image is a change of its own: nothing in the old journal
    // follows it.
    std::lock_guard journal(journal_lock_);
    if (!loaded_) {
      // Saved without a load (tools, tests): number after whatever is on disk.
      for (const Journal& j : ReadJournals(cipher_, data_dir_)) {
        sequence_ = std::max(sequence_, j.last_sequence());
        RaiseCounters(marks_, j.marks);
      }
    }
    base = sequence_ + 1;
    collecting_ = false;
    collected_.clear();
  }
  return Install(image, base);
}

Status Store::OpenJournal() {
  std::lock_guard journal(journal_lock_);
  return OpenJournalLocked();
}

Status Store::OpenJournalLocked() {
  if (journal_fd_ >= 0) return Ok{};
  struct stat info;
  bool exists = stat(Path(kJournalFileName).c_str(), &info) == 0;
  if (!exists) {
    std::vector<std::uint8_t> header = JournalHeader(cipher_, base_, sequence_, marks_);
    if (header.empty()) return Error{kInvalidInput};
    if (auto written = ReplaceFile(fs_, Path(kJournalFileName), header, false); !written) {
      return written;
    }
    journal_bytes_ = header.size();
  }
  int fd = -1;
  if (int err = fs_.OpenForAppend(Path(kJournalFileName), fd)) return IoError(err);
  journal_fd_ = fd;
  if (exists) journal_bytes_ = static_cast<std::uint64_t>(info.st_size);
  return Ok{};
}

void Store::CloseJournal() {
  if (journal_fd_ >= 0) fs_.Close(journal_fd_);
  journal_fd_ = -1;
}

Status Store::AppendChanges(std::span<const std::uint8_t> batch) {
  auto records = SplitBatch(batch, kMaxImageSize);
  if (!records) return Error{records.error()};
  bool checkpoint;
  {
    std::lock_guard journal(journal_lock_);
    if (!loaded_) return Error{kInvalid};  // the page loads before it changes anything
    if (auto opened = OpenJournalLocked(); !opened) return opened;
    const std::int64_t now = NowMs();
    std::vector<std::uint8_t> bytes;
    std::uint64_t sequence = sequence_;
    for (auto record : *records) {
      auto sealed = SealRecord(cipher_, base_, ++sequence, now, record);
      if (sealed.empty()) return Error{kInvalidInput};
      bytes.insert(bytes.end(), sealed.begin(), sealed.end());
    }
    int err = fs_.Write(journal_fd_, bytes);
    if (!err) err = fs_.SyncData(journal_fd_);
    if (err) {
      // Nothing of a failed append may stay: the page sends it again.
      if (fs_.Resize(journal_fd_, journal_bytes_) != 0) CloseJournal();
      return IoError(err);
    }
    journal_bytes_ += bytes.size();
    for (auto record : *records) {
      ++sequence_;
      RaiseCounters(marks_, CountersOf(record));
      if (collecting_) collected_.push_back({sequence_, now, {record.begin(), record.end()}});
    }
    checkpoint = journal_bytes_ > std::max(kCheckpointMinBytes, image_size_ / kCheckpointShare);
  }
  if (checkpoint) RequestCheckpoint();
  return Ok{};
}

void Store::PostAppend(std::vector<std::uint8_t> batch, std::function<void(Status)> done) {
  appends_.Post([this, batch = std::move(batch), done = std::move(done)] { done(AppendChanges(batch)); });
}

Result<bool> Store::TakeSnapshot(std::string_view day, const SnapshotInfo& info) {
  if (!IsDayText(day)) return Error{kInvalidInput};
  if (HasSnapshot(day)) return true;
  std::uint64_t upto;
  {
    std::lock_guard journal(journal_lock_);
    if (!loaded_) return Error{kInvalid};  // the page loads before it asks
    upto = sequence_;
  }
  RequestCheckpoint(SnapshotRequest{std::string(day), upto, info});
  return false;
}

void Store::RequestCheckpoint(std::optional<SnapshotRequest> snapshot) {
  std::lock_guard lock(worker_lock_);
  if (stopping_) return;
  checkpoint_wanted_ = true;
  if (snapshot) snapshot_wanted_ = std::move(snapshot);
  if (!worker_.joinable()) worker_ = std::thread([this] { CheckpointWorker(); });
  worker_wake_.notify_all();
}

void Store::CheckpointWorker() {
  std::unique_lock lock(worker_lock_);
  for (;;) {
    worker_wake_.wait(lock, [this] { return checkpoint_wanted_ || stopping_; });
    if (!checkpoint_wanted_) return;  // stopping, with nothing asked for
    checkpoint_wanted_ = false;
    lock.unlock();
    if (auto done = Checkpoint(); !done) {
      std::fprintf(stderr, "qantel: checkpoint failed: %s\n", done.error().c_str());
    }
    lock.lock();
  }
}

Status Store::Checkpoint() {
  std::lock_guard lock(write_lock_);
  std::optional<SnapshotRequest> snapshot;
  {
    std::lock_guard worker(worker_lock_);
    snapshot = std::exchange(snapshot_wanted_, std::nullopt);
  }
  std::uint64_t upto;
  {
    std::lock_guard journal(journal_lock_);
    upto = sequence_;
    collecting_ = true;
    collected_.clear();
  }
  auto composed = Compose(upto);
  if (!composed || composed->sequence != upto) {
    std::lock_guard journal(journal_lock_);
    collecting_ = false;
    collected_.clear();
    if (!composed) return Error{composed.error()};
    return IoError("the journal does not reach its last change");
  }
  // The snapshot first: it may need the files as they are before the install.
  Status snapshot_written = Ok{};
  if (snapshot) snapshot_written = WriteRequestedSnapshot(*snapshot, upto, composed->image);
  if (composed->source != nullptr || !composed->image.empty()) {
    if (auto installed = Install(composed->image, upto); !installed) return installed;
  }
  return snapshot_written;
}

Result<std::vector<std::uint8_t>> Store::CurrentImage() {
  std::lock_guard lock(write_lock_);
  std::uint64_t upto;
  {
    std::lock_guard journal(journal_lock_);
    if (!loaded_) return Error{kInvalid};
    upto = sequence_;
  }
  auto composed = Compose(upto);
  if (!composed) return Error{composed.error()};
  if (composed->sequence != upto) return IoError("the journal does not reach its last change");
  return std::move(composed->image);
}

Status Store::WriteRequestedSnapshot(const SnapshotRequest& request, std::uint64_t composed_upto,
                                     std::span<const std::uint8_t> composed_image) {
  if (HasSnapshot(request.day)) return Ok{};
  if (request.upto == composed_upto) return WriteSnapshot(request.day, composed_image, request.info);
  // Changes came after the page asked: the snapshot holds the database as
  // it stood then, as its description says.
  auto then = Compose(request.upto);
  if (!then) return Error{then.error()};
  if (then->sequence != request.upto) return IoError("the journal does not reach the snapshot's change");
  return WriteSnapshot(request.day, then->image, request.info);
}

Status Store::Close() {
  {
    std::lock_guard lock(worker_lock_);
    stopping_ = true;
  }
  worker_wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  bool changed;
  {
    std::lock_guard journal(journal_lock_);
    if (closed_) return Ok{};
    closed_ = true;
    // Records beyond the header: the base is behind.
    auto header = JournalHeader(cipher_, base_, sequence_, marks_).size();
    changed = journal_fd_ >= 0 && journal_bytes_ > header;
  }
  return changed ? Checkpoint() : Status(Ok{});
}

std::filesystem::path Store::SnapshotPath(std::string_view day) const {
  return data_dir_ / kSnapshotFolderName / (std::string(day) + ".enc");
}

bool Store::HasSnapshot(std::string_view day) const {
  struct stat info;
  return stat(SnapshotPath(day).c_str(), &info) == 0;
}

std::filesystem::path Store::SnapshotInfoPath(std::string_view day) const {
  return data_dir_ / kSnapshotFolderName / (std::string(day) + ".info");
}

Status Store::SaveSnapshot(std::string_view day, std::span<const std::uint8_t> image,
                           const std::optional<SnapshotInfo>& info) {
  if (!IsDayText(day) || !bridge::IsAcceptedRawBodySize(image.size())) {
    return Error{kInvalidInput};
  }
  if (HasSnapshot(day)) return Ok{};
  std::lock_guard lock(write_lock_);
  return WriteSnapshot(day, image, info);
}

Status Store::WriteSnapshot(std::string_view day, std::span<const std::uint8_t> image,
                            const std::optional<SnapshotInfo>& info) {
  auto path = SnapshotPath(day);
  // The description goes first: a snapshot never shows with another day's.
  if (info) {
    std::string text = SnapshotInfoJson(*info).dump();
    auto sealed = Seal(cipher_, SnapshotInfoLabel(day),
                       {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (!sealed) return Error{sealed.error()};
    if (auto written = ReplaceFile(fs_, SnapshotInfoPath(day), *sealed, false); !written) return written;
  } else {
    fs_.Unlink(SnapshotInfoPath(day));
  }
  {
    auto file = NewFile::Create(fs_, path);
    if (!file) return Error{file.error()};
    if (auto sealed = SealInto(cipher_, SnapshotLabel(day), image, *file); !sealed) {
      return sealed;
    }
    if (auto committed = file->Commit(/*keep_backup=*/false); !committed) {
      return committed;
    }
  }
  auto days = ListSnapshotDays();
  if (!days) return Error{days.error()};
  // The day just written keeps its place whatever sorts after it (days
  // written while the clock was ahead); the newest others fill the rest.
  std::size_t kept = 1;
  for (const std::string& other : *days) {
    if (other == day) continue;
    if (kept < kSnapshotDaysKept) {
      ++kept;
    } else {
      fs_.Unlink(SnapshotPath(other));  // a failure waits for next time
      fs_.Unlink(SnapshotInfoPath(other));
    }
  }
  return Ok{};
}

Result<std::vector<std::string>> Store::ListSnapshotDays() const {
  auto folder = data_dir_ / kSnapshotFolderName;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return IoError(errno);
  std::vector<std::string> days;
  while (struct dirent* entry = readdir(dir)) {
    if (auto day = SnapshotDay(entry->d_name)) days.push_back(std::move(*day));
  }
  closedir(dir);
  std::sort(days.begin(), days.end(), std::greater<>());
  return days;
}

Result<std::vector<Store::SnapshotEntry>> Store::ListSnapshots() const {
  auto days = ListSnapshotDays();
  if (!days) return Error{days.error()};
  std::vector<SnapshotEntry> entries;
  for (std::string& day : *days) {
    SnapshotEntry entry{std::move(day), std::nullopt};
    auto sealed = ReadSealed(cipher_, SnapshotInfoPath(entry.day), SnapshotInfoLabel(entry.day));
    if (sealed && sealed->has_value()) {
      const auto& text = **sealed;
      auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
      entry.info = SnapshotInfoFromJson(json);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

Result<std::vector<std::uint8_t>> Store::LoadSnapshot(
    std::string_view day) const {
  if (!IsDayText(day)) return Error{kInvalidInput};
  MaybeImage image = ReadSealed(cipher_, SnapshotPath(day), SnapshotLabel(day));
  if (!image) return Error{image.error()};
  if (!image->has_value()) return std::vector<std::uint8_t>();
  return std::move(**image);
}

Result<std::unique_ptr<Store>> OpenStore(const std::filesystem::path& data_dir,
                                         platform::FileSystem& fs) {
  if (auto made = platform::MakePrivateFolder(data_dir); !made) {
    return Error{made.error()};
  }
  if (auto made = platform::MakePrivateFolder(data_dir / kSnapshotFolderName);
      !made) {
    return Error{made.error()};
  }
  if (auto kept = platform::KeepUserSecretPrivate(); !kept) return Error{kept.error()};
  auto cipher = LoadOrCreateKey(data_dir, fs);
  if (!cipher) return Error{cipher.error()};
  return std::make_unique<Store>(data_dir, std::move(*cipher), fs);
}

}  // namespace qantel::store
