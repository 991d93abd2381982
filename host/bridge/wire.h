// How a bridge call travels between page and host, independent of the web
// view: the page POSTs to qantel://app/__ipc/<command> with a JSON body
// (named arguments), a raw body (bytes) or none; the host answers with JSON,
// raw bytes, or an error as a JSON string with a non-2xx status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command.h"
#include "common/result.h"

namespace qantel::bridge {

inline constexpr std::string_view kAppOrigin = "qantel://app";
inline constexpr std::string_view kIpcPrefix = "/__ipc/";
inline constexpr std::string_view kJsonType = "application/json";
inline constexpr std::string_view kBytesType = "application/octet-stream";
// The largest body a call may carry.
inline constexpr std::size_t kMaxBodySize = 536870912;
// Bodies are read in pieces of this size.
inline constexpr std::size_t kBodyChunkSize = 4 * 1024 * 1024;

// The command name of a bridge path ("/__ipc/db_save" → "db_save"), or
// nothing when the path is not a bridge call.
std::optional<std::string> CommandOfPath(std::string_view path);

// No Origin or the app origin, and a Referer on the app origin (WebKit
// sends Referer qantel://app/ and no Origin on the page's own requests).
// Only a consistency check: the barriers are the web-view check, the
// navigation policy and the CSP. Header names in lower case.
bool IsFromAppPage(const std::map<std::string, std::string>& headers);

// Builds the request from the call's headers (lower-case names) and body.
// Fails with "invalid" for a bad command name or an unreadable JSON body.
// body_over_limit: the body was longer than kMaxBodySize and left unread.
Result<Request> DecodeCall(std::string command, std::map<std::string, std::string> headers,
                           std::vector<std::uint8_t> body, bool body_over_limit = false);

struct WireReply {
  int status = 200;
  std::string_view content_type;
  std::vector<std::uint8_t> body;
};
WireReply EncodeReply(Reply reply);
// A refusal or transport failure as the page sees it: a JSON string.
WireReply EncodeFailure(int status, std::string_view text);

}  // namespace qantel::bridge
