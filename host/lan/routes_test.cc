#include "lan/routes.h"

#include <gtest/gtest.h>

#include "assets/testing/asset_fixture.h"

namespace qantel::lan {
namespace {

RequestHead Api(std::vector<std::pair<std::string, std::string>> headers) {
  RequestHead head;
  head.method = "POST";
  head.target = head.path = "/api";
  head.headers = std::move(headers);
  return head;
}

TEST(ApiHeadTest, ChecksOriginTypeAndLengthInOrder) {
  using H = std::vector<std::pair<std::string, std::string>>;
  const H json = {{"Content-Type", "application/json"}};
  struct Case {
    H headers;
    int status;  // 0: accepted
    std::size_t length = 0;
  };
  auto with = [&](H extra) {
    H h = json;
    h.insert(h.end(), extra.begin(), extra.end());
    return h;
  };
  const Case cases[] = {
      {with({{"Content-Length", "12"}}), 0, 12},
      {with({{"Content-Length", " +12\t"}}), 0, 12},
      {with({{"Content-Length", "8388608"}}), 0, 8388608},
      {with({{"Content-Length", "0"}}), 0, 0},
      {with({{"Content-Length", "8388609"}}), 413},
      {with({{"Content-Length", "99999999999999999999999"}}), 413},
      {with({{"Content-Length", "-1"}}), 413},
      {with({{"Content-Length", "1 2"}}), 413},
      {with({{"Content-Length", "+"}}), 413},
      {with({}), 413},
      {with({{"Transfer-Encoding", "chunked"}, {"Content-Length", "5"}}), 413},
      // Lengths that disagree: which one ends the body is anybody's guess.
      {with({{"Content-Length", "5"}, {"content-length", "7"}}), 400},
      {with({{"Content-Length", "5"}, {"Content-Length", "x"}}), 400},
      {with({{"Content-Length", "x"}, {"Content-Length", "5"}}), 400},
      {with({{"Content-Length", "5"}, {"CONTENT-LENGTH", " +5"}}), 0, 5},
      {{{"Content-Type", "application/json; charset=utf-8"}, {"Content-Length", "1"}}, 0, 1},
      {{{"Content-Type", "Application/JSON"}, {"Content-Length", "1"}}, 415},
      {{{"Content-Type", "text/plain"}, {"Content-Length", "1"}}, 415},
      {{{"Content-Length", "1"}}, 415},
      {with({{"Host", "10.0.0.5:47800"}, {"Origin", "https://10.0.0.5:47800"},
             {"Content-Length", "1"}}), 0, 1},
      {with({{"Host", "10.0.0.5:47800"}, {"Origin", "https://evil.example"}}), 403},
      {with({{"Host", "10.0.0.5:47800"}, {"Origin", "http://10.0.0.5:47800"}}), 403},
      // Origin first: a foreign site learns nothing else.
      {{{"Host", "a"}, {"Origin", "https://b"}}, 403},
      {with({{"Origin", "https://anything"}, {"Content-Length", "3"}}), 0, 3},
  };
  for (const Case& c : cases) {
    auto checked = CheckApiHead(Api(c.headers));
    std::string label = ::testing::PrintToString(c.headers);
    if (c.status == 0) {
      ASSERT_TRUE(std::holds_alternative<std::size_t>(checked)) << label;
      EXPECT_EQ(std::get<std::size_t>(checked), c.length) << label;
    } else {
      ASSERT_TRUE(std::holds_alternative<Answer>(checked)) << label;
      const Answer& a = std::get<Answer>(checked);
      EXPECT_EQ(a.status, c.status) << label;
      EXPECT_EQ(a.body, c.status == 403 ? "{\"error\":\"forbidden\"}" : "{\"error\":\"invalid\"}");
      EXPECT_FALSE(a.extra_header.has_value());
    }
  }
}

TEST(ApiHeadTest, TokenHeadersLongerThan128BytesBecomeEmpty) {
  RequestHead head = Api({{"x-device", std::string(128, 'd')}, {"X-Session", std::string(129, 's')}});
  EXPECT_EQ(TokenHeader(head, "x-device"), std::string(128, 'd'));
  EXPECT_EQ(TokenHeader(head, "x-session"), "");
  EXPECT_EQ(TokenHeader(head, "x-other"), "");
}

TEST(FileRouteTest, CertificateFilesAndParentSegments) {
  assets::testing::AssetFixture fx;
  fx.Add("/index.html", "<start>");
  fx.Add("/assets/app-1.js", "js");
  fx.Add("/assets/x..y.js", "dots");
  std::vector<std::uint8_t> ca = {0x30, 0x03, 0x02, 0x01, 0x00};
  struct Case {
    std::string path;
    int status;
    std::string type;
    std::string body;
  };
  const Case cases[] = {
      {"/qantel-ca.crt", 200, "application/x-x509-ca-cert", std::string(ca.begin(), ca.end())},
      {"//qantel-ca.crt", 200, "text/html", "<start>"},
      {"/Qantel-CA.crt", 200, "text/html", "<start>"},
      {"/", 200, "text/html", "<start>"},
      {"/index.html", 200, "text/html", "<start>"},
      {"/pos/sale", 200, "text/html", "<start>"},
      {"/missing.png", 200, "text/html", "<start>"},
      {"/assets/app-1.js", 200, "text/javascript", "js"},
      {"///assets/app-1.js", 200, "text/javascript", "js"},
      {"/assets/../index.html", 404, "text/plain", ""},
      {"/assets/x..y.js", 404, "text/plain", ""},
  };
  for (const Case& c : cases) {
    Answer a = FileRoute(c.path, ca, fx.table());
    EXPECT_EQ(a.status, c.status) << c.path;
    EXPECT_EQ(a.media_type, c.type) << c.path;
    EXPECT_EQ(a.body, c.body) << c.path;
  }
  EXPECT_EQ(FileRoute("/x", ca, fx.table()).extra_header->second, "no-store");
  EXPECT_EQ(FileRoute("/assets/app-1.js", ca, fx.table()).extra_header->second,
            "public, max-age=31536000, immutable");
  EXPECT_EQ(FileRoute("/qantel-ca.crt", ca, fx.table()).extra_header->second,
            "attachment; filename=\"qantel-ca.crt\"");

  assets::testing::AssetFixture empty;
  EXPECT_EQ(FileRoute("/", ca, empty.table()).status, 404);
}

}  // namespace
}  // namespace qantel::lan
