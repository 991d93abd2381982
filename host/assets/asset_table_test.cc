/*
 * Exercises the asset look-up and the media type choice against small tables. LookUpTest shares
 * one set of packed files among the target and content tests, while the edge tests build their own
 * tables to leave out the start page or to hold bytes that do not unpack. The media type test
 * needs no table, as it works on the path alone.
 */
#include "assets/asset_table.h"

#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "assets/testing/asset_fixture.h"

namespace qantel::assets {
namespace {

using testing::AssetFixture;

// Adds its files out of path order, so look-ups here also depend on the scan that follows the
// binary search.
class LookUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_.Add("/index.html", "<start>");
    fx_.Add("/favicon.png", "png");
    fx_.Add("/assets/index-abc.js", "js");
    fx_.Add("/reports.html", "reports page");
    fx_.Add("/help/index.html", "help index");
    fx_.Add("/assets/a b.css", "spaced css");
    // The two bytes are the UTF-8 form of U+0628, which the target "/ar/%D8%A8.txt" has to decode
    // to.
    fx_.Add("/ar/\xd8\xa8.txt", "arabic name");
  }
  AssetFixture fx_;
};

TEST_F(LookUpTest, ResolvesTargetsToEntries) {
  struct Case {
    const char* target;
    const char* want;
  };
  // Each row compares the path of the entry that answered, not the target. "/%66avicon.png" finds
  // the icon because 6 * 16 + 6 = 102 is the letter f.
  const Case cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"//", "/index.html"},
      {"/index.html", "/index.html"},
      {"/favicon.png", "/favicon.png"},
      {"/assets/index-abc.js?v=3#x", "/assets/index-abc.js"},
      {"/assets/index-abc.js/", "/assets/index-abc.js"},
      {"/reports", "/reports.html"},
      {"/reports/", "/reports.html"},
      {"/help", "/help/index.html"},
      {"/help/?tab=1", "/help/index.html"},
      {"/assets/a%20b.css", "/assets/a b.css"},
      {"/ar/%D8%A8.txt", "/ar/\xd8\xa8.txt"},
      {"/%66avicon.png", "/favicon.png"},
      {"/no/such/file.js", "/index.html"},
      {"/assets/../favicon.png", "/index.html"},  // no file system behind it
      {"/pos?x=%zz", "/index.html"},
      // Malformed decoding answers the start page.
      {"/favicon.png%00", "/index.html"},
      {"/favicon.png%", "/index.html"},
      {"/favicon.png%2", "/index.html"},
      {"/fav%GGicon.png", "/index.html"},
      {"/%C3%28", "/index.html"},   // invalid UTF-8
      {"/%ED%A0%80", "/index.html"},  // surrogate
      {"/%C0%AFfavicon.png", "/index.html"},  // overlong
  };
  for (const Case& c : cases) {
    auto got = LookUpAsset(fx_.table(), c.target);
    // An assertion rather than an expectation, because the next line dereferences the result.
    ASSERT_TRUE(got.has_value()) << c.target;
    EXPECT_EQ(got->path, c.want) << "target " << c.target;
  }
}

TEST_F(LookUpTest, DecompressesTheBytesWithTheirMediaType) {
  auto js = LookUpAsset(fx_.table(), "/assets/index-abc.js");
  ASSERT_TRUE(js.has_value());
  EXPECT_EQ(std::string(js->bytes.begin(), js->bytes.end()), "js");
  EXPECT_EQ(js->media_type, "text/javascript");
  // The missing path gets the start page, so its type must be that of "/index.html".
  auto start = LookUpAsset(fx_.table(), "/missing");
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(std::string(start->bytes.begin(), start->bytes.end()), "<start>");
  EXPECT_EQ(start->media_type, "text/html");
}

TEST(LookUpEdgeTest, EmptyFileAndMissingStartPage) {
  AssetFixture fx;
  fx.Add("/empty.txt", "");
  // With no "/index.html" in the table the final fallback finds nothing, the one way an unmatched
  // target gets no asset.
  EXPECT_FALSE(LookUpAsset(fx.table(), "/other").has_value());
  auto empty = LookUpAsset(fx.table(), "/empty.txt");
  // A file of no bytes is still a found asset, distinct from a failed look-up.
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->bytes.empty());
}

TEST(LookUpEdgeTest, DamagedEntryIsNotServed) {
  static const std::uint8_t kJunk[] = {1, 2, 3, 4};
  // The path matches, so a refusal can only come from unpacking. The stated size of 10 is not
  // zero, which makes the decoder run.
  const AssetEntry table[] = {{"/index.html", kJunk, sizeof kJunk, 10}};
  EXPECT_FALSE(LookUpAsset(table, "/").has_value());
}

TEST(MediaTypeTest, ByExtension) {
  struct Case {
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"/index.html", "text/html"},          {"/assets/a.js", "text/javascript"},
      {"/assets/a.css", "text/css"},         {"/assets/sql-wasm.wasm", "application/wasm"},
      {"/favicon.png", "image/png"},         {"/assets/f.woff2", "font/woff2"},
      {"/logo.SVG", "image/svg+xml"},        {"/m.json", "application/json"},
      {"/assets.v1/README", "application/octet-stream"},
      {"/noext", "application/octet-stream"},
  };
  // "/logo.SVG" passes only because the extension is lowered before the comparison.
  for (const Case& c : cases) EXPECT_EQ(MediaTypeFor(c.path), c.want) << c.path;
}

}  // namespace
}  // namespace qantel::assets
