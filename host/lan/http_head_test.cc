#include "lan/http_head.h"

#include <string>

#include <gtest/gtest.h>

#include "lan/lan_limits.h"

namespace qantel::lan {
namespace {

std::string HeadOfSize(std::size_t size) {
  std::string head = "GET / HTTP/1.1\r\nx-pad: ";
  head += std::string(size - head.size() - 4, 'a');
  head += "\r\n\r\n";
  return head;
}

TEST(ScanHeadTest, LengthLimitHoldsHoweverTheHeadArrives) {
  std::string at_limit = HeadOfSize(kMaxHead);
  std::string over = HeadOfSize(kMaxHead + 1);
  ASSERT_EQ(at_limit.size(), 16384u);

  HeadScan whole = ScanHead(at_limit);
  EXPECT_EQ(whole.state, HeadState::kComplete);
  EXPECT_EQ(whole.length, kMaxHead);
  // Complete in one read, yet one byte too long.
  EXPECT_EQ(ScanHead(over).state, HeadState::kTooLarge);
  // With bytes after the head: only the head counts.
  EXPECT_EQ(ScanHead(at_limit + "trailing body").state, HeadState::kComplete);
  // No terminator yet: more may come up to the limit, not past it.
  EXPECT_EQ(ScanHead(std::string(kMaxHead, 'a')).state, HeadState::kIncomplete);
  EXPECT_EQ(ScanHead(std::string(kMaxHead + 1, 'a')).state, HeadState::kTooLarge);
}

TEST(ScanHeadTest, FindsATerminatorSplitAcrossReads) {
  std::string buffer = "GET / HTTP/1.1\r\n\r";
  EXPECT_EQ(ScanHead(buffer).state, HeadState::kIncomplete);
  std::size_t searched = buffer.size();
  buffer += "\nrest";
  HeadScan scan = ScanHead(buffer, searched);
  EXPECT_EQ(scan.state, HeadState::kComplete);
  EXPECT_EQ(scan.length, 18u);
}

TEST(ScanHeadTest, ALineEndingInABareLfIsMalformedAtOnce) {
  struct Case {
    std::string buffer;
    HeadState state;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\n\n", HeadState::kMalformed},
      {"GET / HTTP/1.1\nHost: a\n", HeadState::kMalformed},  // before any blank line arrives
      {"GET / HTTP/1.1\r\nHost: a\n\r\n", HeadState::kMalformed},
      {"\nGET / HTTP/1.1\r\n\r\n", HeadState::kMalformed},
      {"GET / HTTP/1.1\r\n\r\nbody\nwith\nLF", HeadState::kComplete},  // the body is not the head
      {"GET / HTTP/1.1\r\nHost: a\r\n", HeadState::kIncomplete},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanHead(c.buffer).state, c.state) << c.buffer;

  // Arriving in pieces: a CR at the end of one read and its LF in the next is fine; a bare LF later is not.
  std::string buffer = "GET / HTTP/1.1\r";
  ASSERT_EQ(ScanHead(buffer).state, HeadState::kIncomplete);
  std::size_t searched = buffer.size();
  buffer += "\nHost: a\r\n";
  ASSERT_EQ(ScanHead(buffer, searched).state, HeadState::kIncomplete);
  searched = buffer.size();
  buffer += "x: 1\n";
  EXPECT_EQ(ScanHead(buffer, searched).state, HeadState::kMalformed);
}

TEST(ParseHeadTest, AcceptsAndRefusesRequestLines) {
  struct Case {
    std::string head;
    bool ok;
  };
  std::string many_headers = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < 48; ++i) many_headers += "h" + std::to_string(i) + ": v\r\n";
  const Case cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", true},
      {"GET / HTTP/1.0\r\nHost: a\r\n\r\n", true},
      {"\r\nGET / HTTP/1.1\r\n\r\n", true},  // an empty line first
      {"\r\n\r\n", false},                   // only empty lines
      {"GET / HTTP/2.0\r\n\r\n", false},
      {"GET / HTTP/1.2\r\n\r\n", false},
      {"GET  / HTTP/1.1\r\n\r\n", false},
      {"GET /\r\n\r\n", false},
      {"G(T / HTTP/1.1\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nno colon\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nbad name: v\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nx: a\rb\r\n\r\n", false},
      {"GET /\xff HTTP/1.1\r\n\r\n", false},      // path not UTF-8
      {"GET /?\xff HTTP/1.1\r\n\r\n", true},      // only the path must be
      {"GET /\xd8\xa8 HTTP/1.1\r\n\r\n", true},
      {many_headers + "\r\n", true},
      {many_headers + "h48: v\r\n\r\n", false},  // 49 headers
      // Beast's own Content-Length and Transfer-Encoding rules do not apply (the route's do).
      {"POST /api HTTP/1.1\r\nContent-Length: +5\r\nContent-Length: 7\r\n\r\n", true},
      {"POST /api HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", true},
  };
  for (const Case& c : cases) {
    auto parsed = ParseHead(c.head);
    EXPECT_EQ(std::holds_alternative<RequestHead>(parsed), c.ok) << c.head;
  }
}

TEST(ParseHeadTest, KeepsTargetPathAndHeadersAsSent) {
  auto parsed = ParseHead(
      "POST /api?x=1#f HTTP/1.1\r\nHost: 10.0.0.5:47800\r\nCONTENT-length:  12 \r\n"
      "content-length: 99\r\nX-Device: \xff\r\nxxxxxxxxxxxxxx: 1\r\n\r\n");
  ASSERT_TRUE(std::holds_alternative<RequestHead>(parsed));
  const RequestHead& head = std::get<RequestHead>(parsed);
  EXPECT_EQ(head.method, "POST");
  EXPECT_EQ(head.target, "/api?x=1#f");
  EXPECT_EQ(head.path, "/api");
  EXPECT_EQ(head.headers.size(), 5u);
  // The first of a name counts, whatever its case.
  EXPECT_EQ(head.Header("content-length"), "12");
  EXPECT_EQ(head.Header("HOST"), "10.0.0.5:47800");
  // A value that is not UTF-8 counts as absent.
  EXPECT_FALSE(head.Header("x-device").has_value());
  // A header named like the masked form is still itself.
  EXPECT_EQ(head.headers[4].first, "xxxxxxxxxxxxxx");
}

}  // namespace
}  // namespace qantel::lan
