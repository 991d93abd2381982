#include "lan/routes.h"

#include <vector>

#include "lan/lan_limits.h"

namespace qantel::lan {
namespace {

// Surrounding white space removed, an optional "+", then decimal digits.
std::optional<std::size_t> ParseContentLength(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
    if (value > kMaxBody) return std::nullopt;
  }
  return value;
}

}  // namespace

Route RouteOf(const RequestHead& head) {
  if (head.method == "GET") return Route::kFile;
  if (head.method == "POST" && head.path == "/api") return Route::kApi;
  return Route::kNotAllowed;
}

Answer FileRoute(std::string_view path, std::span<const std::uint8_t> ca_der,
                 std::span<const assets::AssetEntry> assets) {
  if (path == "/qantel-ca.crt") {
    return {200, "application/x-x509-ca-cert", std::string(ca_der.begin(), ca_der.end()),
            std::pair<std::string, std::string>("Content-Disposition",
                                                "attachment; filename=\"qantel-ca.crt\"")};
  }
  std::string_view name = path == "/" ? std::string_view("index.html") : path;
  while (name.starts_with('/')) name.remove_prefix(1);
  if (name.find("..") != std::string_view::npos) return EmptyAnswer(404);
  auto asset = assets::LookUpAsset(assets, "/" + std::string(name));
  if (!asset) return EmptyAnswer(404);
  std::string media_type(asset->media_type);
  std::string cache = media_type.starts_with("text/html") ? "no-store"
                                                          : "public, max-age=31536000, immutable";
  return {200, std::move(media_type), std::string(asset->bytes.begin(), asset->bytes.end()),
          std::pair<std::string, std::string>("Cache-Control", std::move(cache))};
}

std::variant<Answer, std::size_t> CheckApiHead(const RequestHead& head) {
  auto origin = head.Header("origin");
  auto host = head.Header("host");
  if (origin && host && *origin != "https://" + std::string(*host)) {
    return JsonError(403, "forbidden");
  }
  auto type = head.Header("content-type");
  if (!type || !type->starts_with("application/json")) return JsonError(415, "invalid");
  // The body's length comes from Content-Length alone.
  if (head.Header("transfer-encoding")) return JsonError(413, "invalid");
  std::vector<std::string_view> lengths = head.HeaderValues("content-length");
  if (lengths.empty()) return JsonError(413, "invalid");
  auto length = ParseContentLength(lengths.front());
  // Two lengths that disagree leave the body's end in doubt: no guess.
  for (std::string_view other : std::span(lengths).subspan(1)) {
    if (!length || ParseContentLength(other) != length) return JsonError(400, "invalid");
  }
  if (!length) return JsonError(413, "invalid");
  return *length;
}

std::string TokenHeader(const RequestHead& head, std::string_view name) {
  auto value = head.Header(name);
  if (!value || value->size() > kMaxTokenHeader) return "";
  return std::string(*value);
}

}  // namespace qantel::lan
