#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace qantel::platform {
namespace {

namespace fs = std::filesystem;

EnvLookup FakeEnv(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(DataFolderTest, FollowsXdgDataHomeOrFallsBackToHome) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string want;
  };
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}}, "/x/data/om.qantel.pos"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/om.qantel.pos"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/om.qantel.pos"},
      {{{"XDG_DATA_HOME", "rel/data"}, {"HOME", "/home/u"}},
       "/home/u/.local/share/om.qantel.pos"},
  };
  for (const Case& c : cases) {
    auto got = DataFolder(FakeEnv(c.env));
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->string(), c.want);
  }
}

class MakePrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qantel-folders-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    fs::permissions(root_, fs::perms::owner_all);
    fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(MakePrivateFolderTest, CreatesParentsAndTheFolderOwnerOnly) {
  fs::path data = root_ / "a" / "b" / "om.qantel.pos";
  ASSERT_TRUE(MakePrivateFolder(data).ok());
  struct stat st;
  ASSERT_EQ(stat(data.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Running again on an existing folder is fine, and narrows one made by
  // hand with wider rights.
  ASSERT_EQ(chmod(data.c_str(), 0755), 0);
  EXPECT_TRUE(MakePrivateFolder(data).ok());
  ASSERT_EQ(stat(data.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(MakePrivateFolderTest, ReportsSystemTextWhenFolderIsAFile) {
  fs::path data = root_ / "om.qantel.pos";
  { FILE* f = fopen(data.c_str(), "w"); ASSERT_NE(f, nullptr); fclose(f); }
  auto status = MakePrivateFolder(data);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "io: Not a directory (os error 20)");
}

TEST_F(MakePrivateFolderTest, ReportsPermissionDeniedUnderUnwritableParent) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  fs::permissions(root_, fs::perms::owner_read | fs::perms::owner_exec);
  auto status = MakePrivateFolder(root_ / "om.qantel.pos");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "io: Permission denied (os error 13)");
}

}  // namespace
}  // namespace qantel::platform
