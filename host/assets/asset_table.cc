/*
 * Answers a request target with one decompressed file from a table of Brotli-packed entries.
 * LookUpAsset has Resolve turn the target into an entry, takes the media type from that entry's
 * path rather than from the target, then unpacks the bytes into a buffer of the stated size.
 * Resolve falls back to the start page when nothing matches, so an unknown path still yields a
 * page. No state is kept between calls.
 */
#include "assets/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "common/utf8.h"

namespace qantel::assets {
namespace {

constexpr std::string_view kStartPage = "/index.html";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes a path; nothing when an escape is malformed or the result
// holds NUL or is not UTF-8.
std::optional<std::string> DecodePath(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out.push_back(raw[i]);
      continue;
    }
    // Both digits must exist before they are read: in "/favicon.png%2" the sign is at index 12 of
    // 14 characters, and 12 + 2 >= 14 ends the decode.
    if (i + 2 >= raw.size()) return std::nullopt;
    int hi = HexValue(raw[i + 1]);
    int lo = HexValue(raw[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  // Checked after decoding, since %00 and %C3%28 become NUL and bad UTF-8 only once unescaped.
  if (out.find('\0') != std::string::npos || !IsValidUtf8(out)) return std::nullopt;
  return out;
}

const AssetEntry* FindEntry(std::span<const AssetEntry> table, std::string_view path) {
  // The search gives the first path not below the wanted one, which may be a neighbour, hence the
  // equality test. A miss goes on to the full scan.
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  if (it != table.end() && it->path == path) return &*it;
  // Tables built by hand (tests) need not be sorted.
  for (const AssetEntry& e : table) {
    if (e.path == path) return &e;
  }
  return nullptr;
}

const AssetEntry* Resolve(std::span<const AssetEntry> table, std::string_view target) {
  // The cut comes before decoding, so the bad escape in "/pos?x=%zz" is dropped unread and an
  // escaped %3F stays part of the path.
  std::string_view raw = target.substr(0, target.find_first_of("?#"));
  std::optional<std::string> decoded = DecodePath(raw);
  if (!decoded) return FindEntry(table, kStartPage);
  std::string path = std::move(*decoded);
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty() || path == "/") return FindEntry(table, kStartPage);
  if (path.front() != '/') path.insert(path.begin(), '/');
  // An exact file wins: "/help" tries "/help", "/help.html", then "/help/index.html".
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
    if (const AssetEntry* e = FindEntry(table, candidate)) return e;
  }
  return FindEntry(table, kStartPage);
}

}  // namespace

std::string_view MediaTypeFor(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".wasm", "application/wasm"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain"},
  }};
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  // In "/assets.v1/README" the last dot (index 7) precedes the last slash (index 10), so it
  // belongs to a folder and is no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  std::string ext(path.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [suffix, type] : kTypes) {
    if (ext == suffix) return type;
  }
  return "application/octet-stream";
}

std::optional<Asset> LookUpAsset(std::span<const AssetEntry> table, std::string_view target) {
  const AssetEntry* entry = Resolve(table, target);
  if (!entry) return std::nullopt;
  Asset asset{entry->path, MediaTypeFor(entry->path), std::vector<std::uint8_t>(entry->size)};
  // Goes in as the room in the buffer and comes back as the bytes written; a result shorter than
  // the entry's size is refused too. Entries of size zero skip the decoder.
  std::size_t out_size = entry->size;
  if (entry->size > 0 &&
      (BrotliDecoderDecompress(entry->compressed_size, entry->compressed, &out_size,
                               asset.bytes.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
       out_size != entry->size)) {
    return std::nullopt;
  }
  return asset;
}

}  // namespace qantel::assets
