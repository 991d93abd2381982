#include "platform/render_node.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace qantel::platform {
namespace {

namespace fs = std::filesystem;

TEST(RenderNodeTest, OnlyAnOpenableRenderNodeCounts) {
  std::string pattern = (fs::temp_directory_path() / "qantel-dri-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dri = pattern;
  auto add = [&](const char* name, mode_t mode) {
    std::ofstream(dri / name).put('\0');
    ASSERT_EQ(chmod((dri / name).c_str(), mode), 0);
  };

  EXPECT_FALSE(HasGpuRenderNode(dri / "missing"));
  EXPECT_FALSE(HasGpuRenderNode(dri));  // empty
  add("card0", 0600);                   // a display device alone draws nothing
  EXPECT_FALSE(HasGpuRenderNode(dri));
  if (geteuid() != 0) {  // root opens anything
    add("renderD129", 0400);
    EXPECT_FALSE(HasGpuRenderNode(dri));
  }
  add("renderD128", 0600);
  EXPECT_TRUE(HasGpuRenderNode(dri));

  fs::remove_all(dri);
}

}  // namespace
}  // namespace qantel::platform
