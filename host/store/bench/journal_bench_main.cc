// The journal's host side: appending one checkout's record (seal, write,
// fdatasync), a checkpoint of the image, and the start of a shop whose
// journal is a quarter of its image long beside one without a journal.
// Prints figures; never fails on time.
//   journal_bench <scratch folder> <MiB>...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/store.h"
#include "store/testing/change_records.h"
#include "store/testing/pattern_image.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}

// A record like a three-line checkout's: about 40 ranges, 1.5 KB in all,
// spread over the file.
Bytes CheckoutRecord(std::uint32_t n, std::uint32_t size) {
  std::vector<std::pair<std::uint32_t, Bytes>> writes;
  for (std::uint32_t k = 0; k < 40; ++k) {
    std::uint32_t at = (n * 7919u + k * 104729u) % (size - 64);
    writes.push_back({at, Bytes(38, static_cast<std::uint8_t>(n + k))});
  }
  return qantel::testing::ChangeRecord(size, "{\"invoice\":" + std::to_string(n) + "}", writes);
}

std::unique_ptr<qantel::store::Store> Open(const std::filesystem::path& dir) {
  auto store = qantel::store::OpenStore(dir);
  if (!store) {
    std::fprintf(stderr, "open: %s\n", store.error().c_str());
    std::exit(1);
  }
  return std::move(*store);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: journal_bench <scratch> <MiB>...\n");
    return 2;
  }
  const std::filesystem::path scratch = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::uint32_t size = static_cast<std::uint32_t>(std::atoi(argv[i])) << 20;
    const std::filesystem::path dir = scratch / ("shop-" + std::string(argv[i]));
    std::filesystem::remove_all(dir);
    auto store = Open(dir);
    Bytes image = qantel::testing::PatternImage(size, 5);
    if (!store->SaveDatabase(image) || !store->LoadDatabase()) return 1;

    // Appends, one checkout each, as the page sends them when the till is not busy.
    std::vector<double> append;
    for (std::uint32_t n = 1; n <= 300; ++n) {
      auto batch = qantel::testing::Batch({CheckoutRecord(n, size)});
      auto start = Clock::now();
      if (!store->AppendChanges(batch)) return 1;
      append.push_back(Ms(start));
    }
    auto journal_bytes = std::filesystem::file_size(dir / qantel::store::kJournalFileName);

    auto checkpoint_start = Clock::now();
    if (!store->Checkpoint()) return 1;
    double checkpoint = Ms(checkpoint_start);

    // A journal a quarter of the image long: records until it is (the
    // automatic checkpoint is held off by writing them in one append).
    std::vector<Bytes> records;
    std::size_t bytes = 0;
    for (std::uint32_t n = 1000; bytes < size / 4; ++n) {
      records.push_back(CheckoutRecord(n, size));
      bytes += records.back().size() + 56;
    }
    if (!store->AppendChanges(qantel::testing::Batch(records))) return 1;
    store.reset();  // no clean stop: the journal stays

    auto with_start = Clock::now();
    auto replayed = Open(dir)->LoadDatabase();
    double with_journal = Ms(with_start);
    if (!replayed) return 1;

    std::filesystem::remove_all(scratch / "plain");
    auto plain = Open(scratch / "plain");
    if (!plain->SaveDatabase(image)) return 1;
    plain.reset();
    auto plain_start = Clock::now();
    auto loaded = Open(scratch / "plain")->LoadDatabase();
    double without = Ms(plain_start);
    if (!loaded) return 1;

    std::printf("%4s MiB image\n", argv[i]);
    std::printf("  append one 3-line checkout (seal, write, fdatasync): median %6.2f ms  p95 %6.2f ms"
                "  (%zu bytes a record on disk)\n",
                Quantile(append, 0.5), Quantile(append, 0.95), static_cast<std::size_t>(journal_bytes / 300));
    std::printf("  checkpoint (base + journal, sealed, flushed, renamed): %7.1f ms, off the page's thread\n",
                checkpoint);
    std::printf("  start: load without a journal %7.1f ms; with a journal of %zu records (%.1f MiB)"
                " %7.1f ms; the journal adds %6.1f ms (aim <= 100)\n",
                without, records.size(), bytes / 1048576.0, with_journal, with_journal - without);
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(scratch / "plain");
  }
  return 0;
}
