#include "devices/downloads.h"

#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "bridge/dispatcher.h"
#include "common/testing/temp_dir.h"

namespace qantel::devices {
namespace {

namespace fs = std::filesystem;
using bridge::Reply;
using qantel::testing::ReadBytes;
using qantel::testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

std::string Hex(std::string_view text, bool upper = false) {
  static const char* kLower = "0123456789abcdef";
  static const char* kUpper = "0123456789ABCDEF";
  const char* digits = upper ? kUpper : kLower;
  std::string hex;
  for (unsigned char c : text) {
    hex.push_back(digits[c >> 4]);
    hex.push_back(digits[c & 15]);
  }
  return hex;
}

// The Downloads folder comes from the XDG user-dirs file of a private
// config folder, as on a desktop.
class DownloadsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDir();
    setenv("XDG_CONFIG_HOME", root_->path().c_str(), 1);
    std::ofstream(root_->path() / "user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"" << (root_->path() / "Downloads").string()
        << "\"\n";
    g_reload_user_special_dirs_cache();
  }
  static void TearDownTestSuite() { delete root_; }
  void SetUp() override {
    fs::remove_all(downloads());
    RegisterDownloadCommands(table_);
  }

  static fs::path downloads() { return root_->path() / "Downloads"; }

  Reply Call(std::optional<std::string> x_name, std::optional<Bytes> body) {
    bridge::Request request;
    request.command = "save_download";
    if (x_name) request.headers["x-name"] = *x_name;
    request.raw_body = std::move(body);
    std::optional<Reply> reply;
    bridge::Dispatch(table_, std::move(request),
                     [&](Reply r) { reply = std::move(r); });
    return reply.value_or(Reply::Fail("no answer"));
  }
  Reply Download(std::string_view name, Bytes body = {1, 2, 3}) {
    return Call(Hex(name), std::move(body));
  }

  static TempDir* root_;
  bridge::CommandTable table_;
};
TempDir* DownloadsTest::root_ = nullptr;

TEST_F(DownloadsTest, SameNameThriceGetsNumberedNames) {
  std::vector<std::string> answered;
  for (std::uint8_t i = 1; i <= 3; ++i) {
    Reply reply = Download("sales report.xlsx", {i, i});
    ASSERT_EQ(reply.kind, Reply::Kind::kJson) << reply.error;
    answered.push_back(reply.json.get<std::string>());
  }
  EXPECT_EQ(answered, (std::vector<std::string>{
                          (downloads() / "sales report.xlsx").string(),
                          (downloads() / "sales report (2).xlsx").string(),
                          (downloads() / "sales report (3).xlsx").string()}));
  EXPECT_EQ(ReadBytes(answered[0]), (Bytes{1, 1}));
  EXPECT_EQ(ReadBytes(answered[2]), (Bytes{3, 3}));
}

TEST_F(DownloadsTest, AcceptedNames) {
  const std::string arabic = "تقرير المبيعات.xlsx";
  for (const std::string& name :
       {arabic, std::string("shop.2025.qantelbak"), std::string(115, 'a') + ".xlsx",
        std::string("a.b c (1).xlsx")}) {
    SCOPED_TRACE(name);
    Reply reply = Download(name);
    ASSERT_EQ(reply.kind, Reply::Kind::kJson) << reply.error;
    EXPECT_EQ(reply.json, (downloads() / name).string());
    EXPECT_TRUE(fs::exists(downloads() / name));
  }
  // Upper-case hexadecimal digits.
  Reply upper = Call(Hex("UPPER.xlsx", true), Bytes{1});
  ASSERT_EQ(upper.kind, Reply::Kind::kJson) << upper.error;
  EXPECT_TRUE(fs::exists(downloads() / "UPPER.xlsx"));
}

TEST_F(DownloadsTest, RefusedRequestsAnswerInvalidAndCreateNothing) {
  struct Case {
    const char* why;
    std::optional<std::string> x_name;
    std::optional<Bytes> body = Bytes{1};
  };
  const std::vector<Case> cases = {
      {"upper-case extension", Hex("r.XLSX")},
      {"other extension", Hex("r.csv")},
      {"no extension", Hex("xlsx")},
      {"extension with a suffix", Hex("r.xlsx.txt")},
      {"leading dot", Hex(".xlsx")},
      {"leading dot, hidden", Hex(".r.xlsx")},
      {"slash", Hex("a/b.xlsx")},
      {"colon", Hex("a:b.xlsx")},
      {"backslash", Hex("a\\b.xlsx")},
      {"star", Hex("a*.xlsx")},
      {"control character", Hex("a\x01.xlsx")},
      {"C1 control character", Hex("a\xc2\x85.xlsx")},
      {"121 code points", Hex(std::string(116, 'b') + ".xlsx")},
      {"121 Arabic code points", Hex([] {
         std::string s;
         for (int i = 0; i < 116; ++i) s += "ب";
         return s + ".xlsx";
       }())},
      {"over 255 bytes in 68 code points", Hex([] {
         std::string s;
         for (int i = 0; i < 63; ++i) s += "\U0001F4C8";  // 4 bytes each
         return s + ".xlsx";
       }())},
      {"zero width space", Hex("a\u200Bb.xlsx")},
      {"right-to-left mark", Hex("\u200Fr.xlsx")},
      {"right-to-left override", Hex("r\u202Exslx.xlsx")},
      {"left-to-right embedding", Hex("\u202Ar.xlsx")},
      {"first strong isolate", Hex("r\u2068.xlsx")},
      {"pop directional isolate", Hex("r\u2069.xlsx")},
      {"byte order mark", Hex("\uFEFFr.xlsx")},
      {"odd length", Hex("r.xlsx").substr(1)},
      {"not hexadecimal", "zz" + Hex("r.xlsx")},
      {"not UTF-8", "c3" + Hex("r.xlsx")},
      {"overlong UTF-8", "c0af" + Hex("r.xlsx")},
      {"not printable", Hex("r.xlsx") + "\x7f"},
      {"missing header", std::nullopt},
      {"empty header", ""},
      {"empty body", Hex("r.xlsx"), Bytes{}},
      {"JSON instead of bytes", Hex("r.xlsx"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Reply reply = Call(c.x_name, c.body);
    ASSERT_EQ(reply.kind, Reply::Kind::kError);
    EXPECT_EQ(reply.error, "invalid");
  }
  EXPECT_TRUE(!fs::exists(downloads()) || fs::is_empty(downloads()));
}

TEST_F(DownloadsTest, NamesAreStoredComposedSoLookalikesAreOneName) {
  Reply decomposed = Download("cafe\u0301.xlsx");  // e + combining acute
  ASSERT_EQ(decomposed.kind, Reply::Kind::kJson) << decomposed.error;
  EXPECT_EQ(decomposed.json, (downloads() / "caf\u00e9.xlsx").string());
  Reply composed = Download("caf\u00e9.xlsx");
  ASSERT_EQ(composed.kind, Reply::Kind::kJson) << composed.error;
  EXPECT_EQ(composed.json, (downloads() / "caf\u00e9 (2).xlsx").string());
  // Composition can bring a name under the length rule.
  std::string long_decomposed;
  for (int i = 0; i < 60; ++i) long_decomposed += "e\u0301";
  Reply shortened = Download(long_decomposed + ".xlsx");
  EXPECT_EQ(shortened.kind, Reply::Kind::kJson) << shortened.error;
}

TEST_F(DownloadsTest, NumberedNamesStayWithinTheFileSystemsLimit) {
  std::string stem;
  for (int i = 0; i < 83; ++i) stem += "\u20AC";  // 3 bytes each: 254 bytes in all
  const std::string name = stem + ".xlsx";
  ASSERT_EQ(name.size(), 254u);
  std::vector<std::string> saved;
  for (int i = 0; i < 3; ++i) {
    Reply reply = Download(name);
    ASSERT_EQ(reply.kind, Reply::Kind::kJson) << reply.error;
    saved.push_back(fs::path(reply.json.get<std::string>()).filename().string());
  }
  const std::string shorter = stem.substr(0, stem.size() - 3);
  EXPECT_EQ(saved, (std::vector<std::string>{name, shorter + " (2).xlsx", shorter + " (3).xlsx"}));
  for (const std::string& file : saved) EXPECT_LE(file.size(), 255u);
}

TEST_F(DownloadsTest, RacingSavesNeverShareOrOverwriteAFile) {
  fs::create_directories(downloads());
  qantel::testing::WriteBytes(downloads() / "r.xlsx", {9});
  constexpr int kWriters = 6;
  std::vector<pid_t> children;
  for (int i = 0; i < kWriters; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Bytes body(100000, static_cast<std::uint8_t>(i));
      _exit(SaveDownload(downloads(), "r.xlsx", body) ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(ReadBytes(downloads() / "r.xlsx"), Bytes{9});
  std::set<std::uint8_t> writers;
  for (int n = 2; n <= kWriters + 1; ++n) {
    Bytes content =
        ReadBytes(downloads() / ("r (" + std::to_string(n) + ").xlsx"));
    ASSERT_EQ(content.size(), 100000u) << n;
    EXPECT_EQ(Bytes(content.size(), content[0]), content) << "mixed file " << n;
    writers.insert(content[0]);
  }
  EXPECT_EQ(writers.size(), static_cast<std::size_t>(kWriters));
}

TEST_F(DownloadsTest, ShowsAgainOnlyAFileItSaved) {
  Reply saved = Download("report.xlsx");
  ASSERT_EQ(saved.kind, Reply::Kind::kJson) << saved.error;
  const std::string path = saved.json.get<std::string>();
  for (const fs::path& folder : {downloads(), fs::path(downloads().string() + "/")}) {
    auto shown = SavedDownload(folder, path);
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_EQ(*shown, fs::path(path));
  }

  fs::create_directories(downloads() / "sub.xlsx");
  std::ofstream(root_->path() / "outside.xlsx") << "x";
  std::ofstream(downloads() / "notes.txt") << "x";
  fs::create_directory_symlink(root_->path(), downloads() / "up");
  fs::create_symlink(root_->path() / "outside.xlsx", downloads() / "link.xlsx");
  for (const std::string& refused :
       {(root_->path() / "outside.xlsx").string(), (downloads() / "up" / "outside.xlsx").string(),
        (downloads() / ".." / "outside.xlsx").string(), (downloads() / "link.xlsx").string(),
        (downloads() / "sub.xlsx").string(), (downloads() / "missing.xlsx").string(),
        (downloads() / "notes.txt").string(), std::string("report.xlsx"), std::string("")}) {
    SCOPED_TRACE(refused);
    auto shown = SavedDownload(downloads(), refused);
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error(), "invalid input");
  }

  bridge::Request request;
  request.command = "show_download";
  request.args = {{"path", (downloads() / "link.xlsx").string()}};
  std::optional<Reply> reply;
  bridge::Dispatch(table_, std::move(request), [&](Reply r) { reply = std::move(r); });
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->error, "invalid input");
}

TEST_F(DownloadsTest, WriteFailureIsTheSystemText) {
  qantel::testing::WriteBytes(root_->path() / "not-a-folder", {1});
  auto saved = SaveDownload(root_->path() / "not-a-folder", "r.xlsx", Bytes{1});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace qantel::devices
