// Large raw answers of the bridge travel to the page as parcels: the bytes
// go to the page's web process as a memory file (read there by the web
// extension, web_extension/page_parcels.cc), and the scheme request is
// answered with a small note naming the parcel. WebKit moves a scheme
// response in 8 KiB messages, one per turn of the main loop (about 100 MB/s);
// a parcel costs one copy on each side.
#pragma once

#include <webkit/webkit.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "bridge/wire.h"

namespace qantel::app {

// Raw answers from this size on go as parcels, when the page can take them.
inline constexpr std::size_t kParcelMinBytes = 256 * 1024;
// The request header by which the page says it can take parcels ("1").
inline constexpr char kParcelsHeader[] = "x-qantel-parcels";
// The media type of the note that names a parcel: {"parcel": id, "size": n}.
inline constexpr std::string_view kParcelType = "application/x-qantel-parcel";

// Sends `reply`'s bytes to `view`'s page as a parcel and gives the note to
// answer with; nothing when `reply` is not raw bytes of at least
// kParcelMinBytes or the parcel cannot be made (then answer `reply` itself).
// Main thread only.
std::optional<bridge::WireReply> SendAsParcel(WebKitWebView* view, const bridge::WireReply& reply);

// How many parcels this process has sent.
std::uint64_t ParcelsSent();

}  // namespace qantel::app
