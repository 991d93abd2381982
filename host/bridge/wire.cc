#include "bridge/wire.h"

#include <algorithm>

namespace qantel::bridge {
namespace {

bool IsCommandName(std::string_view name) {
  return !name.empty() && name.size() <= 64 &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
         });
}

// "application/json; charset=utf-8" → "application/json"
std::string_view MediaType(std::string_view content_type) {
  std::string_view type = content_type.substr(0, content_type.find(';'));
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  return type;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

std::optional<std::string> CommandOfPath(std::string_view path) {
  if (!path.starts_with(kIpcPrefix)) return std::nullopt;
  return std::string(path.substr(kIpcPrefix.size()));
}

bool IsFromAppPage(const std::map<std::string, std::string>& headers) {
  if (auto origin = headers.find("origin"); origin != headers.end() && origin->second != kAppOrigin) {
    return false;
  }
  auto referer = headers.find("referer");
  if (referer == headers.end()) return false;
  const std::string& r = referer->second;
  return r.size() > kAppOrigin.size() && r.starts_with(kAppOrigin) && r[kAppOrigin.size()] == '/';
}

Result<Request> DecodeCall(std::string command, std::map<std::string, std::string> headers,
                           std::vector<std::uint8_t> body, bool body_over_limit) {
  if (!IsCommandName(command)) return Error{"invalid"};
  Request request;
  request.command = std::move(command);
  auto type = headers.find("content-type");
  std::string_view media = type == headers.end() ? "" : MediaType(type->second);
  if (body_over_limit) {
    if (media != kBytesType) return Error{"invalid"};
    request.raw_body.emplace();
    request.raw_body_over_limit = true;
  } else if (media == kBytesType) {
    request.raw_body = std::move(body);
  } else if (media == kJsonType) {
    request.args = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (request.args.is_discarded()) return Error{"invalid"};
  } else if (!body.empty()) {
    return Error{"invalid"};
  }
  request.headers = std::move(headers);
  return request;
}

WireReply EncodeReply(Reply reply) {
  switch (reply.kind) {
    case Reply::Kind::kBytes:
      return {200, kBytesType, std::move(reply.bytes)};
    case Reply::Kind::kJson:
      return {200, kJsonType, Bytes(reply.json.dump(-1, ' ', false,
                                                    nlohmann::json::error_handler_t::replace))};
    case Reply::Kind::kError:
      break;
  }
  return EncodeFailure(400, reply.error);
}

WireReply EncodeFailure(int status, std::string_view text) {
  return {status, kJsonType,
          Bytes(nlohmann::json(std::string(text))
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))};
}

}  // namespace qantel::bridge
