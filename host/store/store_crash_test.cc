// Crash safety with real processes: a writer saving images in a loop is
// killed at random moments; every time, the store must still answer a whole
// image at least as new as the last save the writer saw answered.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "store/store.h"
#include "store/testing/crash_image.h"
#include "common/testing/temp_dir.h"

namespace qantel::store {
namespace {

using qantel::testing::CrashImageIndex;
using qantel::testing::TempDir;

struct WriterRun {
  std::string output;
  bool started_ok = true;
};

// Starts the writer, kills it after delay, and returns what it printed.
WriterRun KillWriterAfter(const std::string& data_dir, std::uint64_t first,
                    std::chrono::microseconds delay) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {"", false};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    std::string index = std::to_string(first);
    execl(QANTEL_CRASH_WRITER, "store_crash_writer", data_dir.c_str(),
          index.c_str(), nullptr);
    _exit(127);
  }
  close(pipe_fds[1]);
  std::this_thread::sleep_for(delay);
  kill(pid, SIGKILL);
  WriterRun run;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Anything but our kill means the writer failed on its own.
  run.started_ok = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return run;
}

// The last whole line's index, or -1.
std::int64_t LastIndex(const std::string& output) {
  auto end = output.rfind('\n');
  if (end == std::string::npos) return -1;
  auto start = output.rfind('\n', end - 1);
  start = start == std::string::npos || end == 0 ? 0 : start + 1;
  return std::stoll(output.substr(start, end - start));
}

TEST(StoreCrashTest, KilledWriterNeverLeavesATornOrLostImage) {
  TempDir config, root;
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  auto data_dir = root.path() / "data";
  auto store = OpenStore(data_dir);  // the writers reuse this key
  ASSERT_TRUE(store) << store.error();

  unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_us(0, 40000);
  constexpr int kKills = 200;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);

  std::int64_t last_answered = -1;
  int kills = 0, nonempty = 0;
  for (; kills < kKills && std::chrono::steady_clock::now() < deadline;
       ++kills) {
    // Indices grow across writers, so "at least as new" is a comparison.
    std::uint64_t first = static_cast<std::uint64_t>(kills) * 1000000;
    WriterRun run = KillWriterAfter(data_dir.string(), first,
                              std::chrono::microseconds(delay_us(random)));
    ASSERT_TRUE(run.started_ok) << "the writer exited on its own";
    last_answered = std::max(last_answered, LastIndex(run.output));

    auto loaded = (*store)->LoadDatabase();
    ASSERT_TRUE(loaded) << "after kill " << kills << ": " << loaded.error();
    if (loaded->empty()) {
      ASSERT_EQ(last_answered, -1) << "an answered save was lost";
      continue;
    }
    auto index = CrashImageIndex(*loaded);
    ASSERT_TRUE(index.has_value()) << "torn image after kill " << kills;
    ASSERT_GE(static_cast<std::int64_t>(*index), last_answered);
    ++nonempty;
  }
  EXPECT_GE(kills, 20) << "too few kills to mean anything";
  EXPECT_GT(nonempty, 0);
}

}  // namespace
}  // namespace qantel::store
