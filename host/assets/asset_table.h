// The built web application, compiled into the executable: a table of
// Brotli-compressed files keyed by absolute path, and the one look-up that
// both the main window and the LAN listener serve from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qantel::assets {

struct AssetEntry {
  std::string_view path;  // "/index.html", "/assets/index-abc.js"
  const std::uint8_t* compressed;
  std::size_t compressed_size;
  std::size_t size;  // decompressed
};

struct Asset {
  std::string_view path;  // the entry that answered
  std::string_view media_type;
  std::vector<std::uint8_t> bytes;
};

// The table generated from web/dist at build time, sorted by path.
std::span<const AssetEntry> EmbeddedAssets();

// Media type by file extension ("text/html", "application/wasm" ...).
std::string_view MediaTypeFor(std::string_view path);

// Picks the entry for a request target such as "/pos?x=1#top": query and
// fragment dropped, percent-decoded, trailing "/" removed, empty meaning
// "index.html"; then tries the path, path + ".html", path + "/index.html"
// and finally "/index.html". A target that does not decode cleanly (a bad
// escape, NUL, invalid UTF-8) gets the start page. Returns nothing only when
// the table has no "/index.html" or an entry fails to decompress.
std::optional<Asset> LookUpAsset(std::span<const AssetEntry> table,
                                 std::string_view target);

}  // namespace qantel::assets
