#include "bridge/wire.h"

#include <string>

#include <gtest/gtest.h>

namespace qantel::bridge {
namespace {

std::vector<std::uint8_t> Bytes(std::string s) { return {s.begin(), s.end()}; }

TEST(WireTest, OnlyTheAppPageMayCall) {
  using Headers = std::map<std::string, std::string>;
  struct Case {
    Headers headers;
    bool allowed;
  };
  const Case cases[] = {
      {{{"referer", "qantel://app/index.html"}}, true},
      {{{"origin", "qantel://app"}, {"referer", "qantel://app/"}}, true},
      {{{"origin", "qantel://app"}}, false},  // no Referer
      {{}, false},
      {{{"origin", "null"}, {"referer", "qantel://app/"}}, false},
      {{{"origin", "https://evil.example"}, {"referer", "qantel://app/"}}, false},
      {{{"referer", "https://evil.example/qantel://app/"}}, false},
      {{{"referer", "qantel://app.evil/"}}, false},
      {{{"referer", "qantel://appx/"}}, false},
      {{{"referer", "qantel://app"}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFromAppPage(c.headers), c.allowed) << testing::PrintToString(c.headers);
  }
}

TEST(WireTest, DecodesEachPayloadKind) {
  auto json = DecodeCall("snap_load", {{"content-type", "application/json"}, {"x-day", "2025-03-01"}},
                         Bytes(R"({"day":"2025-03-01"})"));
  ASSERT_TRUE(json.ok()) << json.error();
  EXPECT_EQ(json->args["day"], "2025-03-01");
  EXPECT_FALSE(json->raw_body.has_value());
  EXPECT_EQ(json->headers.at("x-day"), "2025-03-01");

  auto raw = DecodeCall("db_save", {{"content-type", "application/octet-stream"}},
                        {0x00, 0xff, 0x7b});
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(*raw->raw_body, (std::vector<std::uint8_t>{0x00, 0xff, 0x7b}));
  EXPECT_TRUE(raw->args.is_null());

  auto empty_raw = DecodeCall("db_save", {{"content-type", "application/octet-stream"}}, {});
  ASSERT_TRUE(empty_raw.ok());
  ASSERT_TRUE(empty_raw->raw_body.has_value());  // an empty image is the command's to refuse
  EXPECT_TRUE(empty_raw->raw_body->empty());

  auto none = DecodeCall("db_load", {}, {});
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->args.is_null());
  EXPECT_FALSE(none->raw_body.has_value());
}

TEST(WireTest, BodyOverTheLimitReachesTheCommandAsAnEmptyRawBody) {
  auto raw = DecodeCall("save_download", {{"content-type", "application/octet-stream"}}, {},
                        /*body_over_limit=*/true);
  ASSERT_TRUE(raw.ok()) << raw.error();
  ASSERT_TRUE(raw->raw_body.has_value());
  EXPECT_TRUE(raw->raw_body->empty());
  EXPECT_TRUE(raw->raw_body_over_limit);

  auto json = DecodeCall("snap_load", {{"content-type", "application/json"}}, {},
                         /*body_over_limit=*/true);
  ASSERT_FALSE(json.ok());
  EXPECT_EQ(json.error(), "invalid");
}

TEST(WireTest, RefusesMalformedCalls) {
  struct Case {
    std::string command;
    std::string content_type;
    std::string body;
  };
  const Case cases[] = {
      {"db_load", "application/json", "{\"day\":"},
      {"db_load", "", "stray body"},
      {"db_load", "text/plain", "x"},
      {"", "", ""},
      {"../db_load", "", ""},
      {"DB_LOAD", "", ""},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> headers;
    if (!c.content_type.empty()) headers["content-type"] = c.content_type;
    auto got = DecodeCall(c.command, headers, Bytes(c.body));
    ASSERT_FALSE(got.ok()) << c.command << " " << c.body;
    EXPECT_EQ(got.error(), "invalid");
  }
}

TEST(WireTest, EncodesReplies) {
  WireReply bytes = EncodeReply(Reply::Bytes({1, 2, 3}));
  EXPECT_EQ(bytes.status, 200);
  EXPECT_EQ(bytes.content_type, "application/octet-stream");
  EXPECT_EQ(bytes.body, (std::vector<std::uint8_t>{1, 2, 3}));

  WireReply json = EncodeReply(Reply::Json({{"urls", {"https://10.0.0.2:47800"}}}));
  EXPECT_EQ(json.content_type, "application/json");
  EXPECT_EQ(std::string(json.body.begin(), json.body.end()), R"({"urls":["https://10.0.0.2:47800"]})");

  WireReply error = EncodeReply(Reply::Fail("io: \"x\" denied"));
  EXPECT_EQ(error.status, 400);
  EXPECT_EQ(std::string(error.body.begin(), error.body.end()), R"("io: \"x\" denied")");

  // Invalid UTF-8 in a text never breaks the JSON.
  WireReply bad = EncodeReply(Reply::Fail("io: \xff"));
  EXPECT_FALSE(nlohmann::json::parse(bad.body.begin(), bad.body.end(), nullptr, false).is_discarded());
}

TEST(WireTest, CommandOfPath) {
  EXPECT_EQ(CommandOfPath("/__ipc/db_save"), "db_save");
  EXPECT_EQ(CommandOfPath("/index.html"), std::nullopt);
  EXPECT_EQ(CommandOfPath("/__ipcdb_save"), std::nullopt);
}

}  // namespace
}  // namespace qantel::bridge
