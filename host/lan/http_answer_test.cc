#include "lan/http_answer.h"

#include <gtest/gtest.h>

namespace qantel::lan {
namespace {

std::string StatusLine(int status) {
  std::string wire = SerializeAnswer(EmptyAnswer(status));
  return wire.substr(0, wire.find("\r\n"));
}

TEST(HttpAnswerTest, StatusLinesCarryTheirStandardReason) {
  const std::pair<int, const char*> cases[] = {
      {200, "HTTP/1.1 200 OK"},
      {301, "HTTP/1.1 301 Moved Permanently"},
      {400, "HTTP/1.1 400 Bad Request"},
      {401, "HTTP/1.1 401 Unauthorized"},
      {403, "HTTP/1.1 403 Forbidden"},
      {404, "HTTP/1.1 404 Not Found"},
      {405, "HTTP/1.1 405 Method Not Allowed"},
      {413, "HTTP/1.1 413 Content Too Large"},
      {415, "HTTP/1.1 415 Unsupported Media Type"},
      {431, "HTTP/1.1 431 Request Header Fields Too Large"},
      {500, "HTTP/1.1 500 Internal Server Error"},
      {503, "HTTP/1.1 503 Service Unavailable"},
      // A status the page may answer without a standard phrase: the reason is empty.
      {299, "HTTP/1.1 299 "},
  };
  for (const auto& [status, line] : cases) EXPECT_EQ(StatusLine(status), line);
}

}  // namespace
}  // namespace qantel::lan
