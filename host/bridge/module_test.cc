/*
 * Shows that state kept in a ModuleHost can be found by type and is destroyed newest first. The
 * two structs write to a shared log as they end, which makes the order visible.
 */
#include "bridge/module.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qantel::bridge {
namespace {

// A later module's state may point into an earlier one's: it must go first.
struct Log {
  std::vector<std::string> ended;
};
struct StoreLike {
  Log* log;
  ~StoreLike() { log->ended.push_back("store"); }
};
struct LanLike {
  StoreLike* store;
  // Reads through the store pointer, so the store must still be alive here.
  ~LanLike() { store->log->ended.push_back("lan"); }
};

TEST(ModuleHostTest, LaterModulesFindEarlierStateAndEndFirst) {
  // Declared outside the block so that it outlives the host, whose teardown writes to it.
  Log log;
  {
    ModuleHost host("/data");
    EXPECT_EQ(host.Find<StoreLike>(), nullptr);
    StoreLike& store = host.Keep(std::unique_ptr<StoreLike>(new StoreLike{&log}));
    ASSERT_EQ(host.Find<StoreLike>(), &store);
    host.Keep(std::unique_ptr<LanLike>(new LanLike{host.Find<StoreLike>()}));
    EXPECT_NE(host.Find<LanLike>(), nullptr);
    EXPECT_EQ(host.data_folder(), "/data");
  }
  EXPECT_EQ(log.ended, (std::vector<std::string>{"lan", "store"}));
}

}  // namespace
}  // namespace qantel::bridge
