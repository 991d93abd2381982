// The request head the LAN listener accepts: where it ends, and its parse.
// Boost.Beast reads the request line and the header lines; our own rules sit
// on top (leading empty lines, 48 headers at most, HTTP/1.0 or 1.1 only, a
// UTF-8 path, and Content-Length and Transfer-Encoding left to the route).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qantel::lan {

struct RequestHead {
  std::string method;
  std::string target;
  // The target up to the first "?" or "#"; valid UTF-8.
  std::string path;
  // In arrival order, names as sent.
  std::vector<std::pair<std::string, std::string>> headers;

  // The first header of that name (ASCII case-insensitive); nothing when it
  // is absent or its value is not valid UTF-8.
  std::optional<std::string_view> Header(std::string_view name) const;
  // Every value of that name, in arrival order, as sent.
  std::vector<std::string_view> HeaderValues(std::string_view name) const;
};

enum class HeadFault { kMalformed, kTooLarge };

// kMalformed: a line of the head ends in a bare LF, which this listener
// never reads as a line end (answered 400 at once, never waited on).
enum class HeadState { kIncomplete, kComplete, kTooLarge, kMalformed };
struct HeadScan {
  HeadState state;
  std::size_t length = 0;  // with kComplete: up to and including CR LF CR LF
};

// Looks at what has arrived so far. A head longer than kMaxHead is too large
// however it arrived, in one read or many; an LF without its CR before the
// head's end makes it malformed. `from` skips bytes already searched (the
// terminator may straddle them, so it backs up 3).
HeadScan ScanHead(std::string_view buffer, std::size_t from = 0);

// Parses one complete head (ending in CR LF CR LF); kMalformed on any fault.
std::variant<RequestHead, HeadFault> ParseHead(std::string_view head);

}  // namespace qantel::lan
