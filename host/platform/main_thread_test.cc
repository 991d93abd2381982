#include "platform/main_thread.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qantel::platform {
namespace {

// This test's thread plays the main thread: it owns the default context.
class MainThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(g_main_context_acquire(g_main_context_default())); }
  void TearDown() override {
    Drain();
    g_main_context_release(g_main_context_default());
  }
  static void Drain() {
    while (g_main_context_iteration(g_main_context_default(), FALSE)) {
    }
  }
};

struct Finalized {
  std::atomic<int> count{0};
  std::atomic<bool> off_main{false};
};

GObject* Watched(Finalized* seen) {
  GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  g_object_weak_ref(
      object,
      [](gpointer data, GObject*) {
        auto* s = static_cast<Finalized*>(data);
        if (!OnMainThread()) s->off_main = true;
        ++s->count;
      },
      seen);
  return object;
}

TEST_F(MainThreadTest, LastReferenceDroppedOnAWorkerIsReleasedOnTheMainThread) {
  Finalized seen;
  {
    auto ref = MainThreadRef<GObject>::Adopt(Watched(&seen));
    // The worker holds the only reference, so its drop is the last one.
    std::thread worker([only = std::move(ref)]() mutable { only = {}; });
    worker.join();
  }
  EXPECT_EQ(seen.count, 0) << "released before the main loop ran";
  Drain();
  EXPECT_EQ(seen.count, 1);
  EXPECT_FALSE(seen.off_main);

  // On the main thread the reference goes at once.
  auto here = MainThreadRef<GObject>::Adopt(Watched(&seen));
  here = {};
  EXPECT_EQ(seen.count, 2);
}

TEST_F(MainThreadTest, JobsFromWorkersRunOnTheMainThreadInOrder) {
  std::vector<int> ran;
  std::atomic<bool> off_main{false};
  std::thread worker([&] {
    EXPECT_FALSE(OnMainThread());
    for (int i = 0; i < 100; ++i) {
      RunOnMainThread([&, i] {
        if (!OnMainThread()) off_main = true;
        ran.push_back(i);
      });
    }
  });
  worker.join();
  EXPECT_TRUE(ran.empty());
  Drain();
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
  EXPECT_FALSE(off_main);

  bool now = false;
  RunOnMainThread([&] { now = true; });
  EXPECT_TRUE(now);
}

}  // namespace
}  // namespace qantel::platform
