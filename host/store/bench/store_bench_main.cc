// Times db_save (one pass: each piece sealed while the disk takes the one
// before) beside the two-pass way it replaced (seal the whole image in
// memory, then replace the file with it), a plain write + fsync of the same
// size and this machine's raw AES-256-GCM speed. Prints figures; never fails
// on time.
//   store_bench <scratch folder> <AES-GCM bytes per second> <MiB>...
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/random.h"
#include "store/file_io.h"
#include "store/sealed_file.h"
#include "store/store.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double PlainWriteFsync(const std::filesystem::path& path,
                       const std::vector<std::uint8_t>& bytes) {
  auto start = Clock::now();
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::exit(1);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::exit(1);
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) std::exit(1);
  close(fd);
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: store_bench <folder> <gcm bytes/s> <MiB>...\n");
    return 2;
  }
  std::filesystem::path folder = argv[1];
  double gcm_rate = std::atof(argv[2]);
  auto store = qantel::store::OpenStore(folder / "data");
  if (!store) {
    std::fprintf(stderr, "%s\n", store.error().c_str());
    return 1;
  }
  // Sealing alone, under a key of its own (the store keeps its key inside).
  std::uint8_t key[32];
  if (!qantel::platform::RandomBytes(key)) return 1;
  auto cipher = qantel::platform::AesGcm::Create(key).value();
  std::printf("%6s %9s %15s %13s %13s %13s %7s\n", "MiB", "seal ms", "write+fsync ms",
              "gcm-limit ms", "2-pass ms", "db_save ms", "ratio");
  // Its own folder: a file the store did not write would cost it a check.
  std::filesystem::create_directories(folder / "two-pass");
  auto main_file = folder / "two-pass" / qantel::store::kDatabaseFileName;
  for (int i = 3; i < argc; ++i) {
    std::size_t mib = std::strtoul(argv[i], nullptr, 10);
    std::vector<std::uint8_t> image(mib << 20);
    if (!qantel::platform::RandomBytes(image)) return 1;
    int runs = mib >= 100 ? 3 : 5;
    double seal = 1e9, two_pass = 1e9, save = 1e9, plain = 1e9;
    for (int run = 0; run < runs; ++run) {
      // The best of a few runs: the least disturbed by other work.
      auto start = Clock::now();
      {
        auto sealed = qantel::store::Seal(cipher, qantel::store::kDatabaseLabel,
                                          image);
        if (!sealed) return 1;
        seal = std::min(seal, Seconds(start));
        start = Clock::now();
        if (!qantel::store::ReplaceFile(main_file, *sealed, /*keep_backup=*/true)) return 1;
        two_pass = std::min(two_pass, seal + Seconds(start));
      }
      start = Clock::now();
      if (!(*store)->SaveDatabase(image)) return 1;
      save = std::min(save, Seconds(start));
      plain = std::min(plain, PlainWriteFsync(folder / "plain.bin", image));
    }
    double gcm = gcm_rate > 0 ? static_cast<double>(image.size()) / gcm_rate : 0;
    // 1.0: db_save costs the slower of sealing and writing, not their sum.
    std::printf("%6zu %9.1f %15.1f %13.1f %13.1f %13.1f %7.2f\n", mib, seal * 1e3, plain * 1e3,
                gcm * 1e3, two_pass * 1e3, save * 1e3, save / std::max(gcm, plain));
  }
  std::filesystem::remove_all(folder);
  return 0;
}
