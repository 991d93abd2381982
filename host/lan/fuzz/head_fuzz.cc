// libFuzzer target: the request head as it arrives from the network, split
// into reads at fuzzer-chosen points, then parsed and checked by the routes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "lan/http_head.h"
#include "lan/lan_limits.h"
#include "lan/routes.h"

using namespace qantel::lan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the read size, as a device's writes would.
  std::size_t piece = 1 + data[0] % 64 * 64;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string buffer;
  HeadScan scan{HeadState::kIncomplete};
  std::size_t at = 0;
  while (scan.state == HeadState::kIncomplete && at < input.size()) {
    std::size_t searched = buffer.size();
    buffer.append(input.substr(at, piece));
    at += piece;
    scan = ScanHead(buffer, searched);
  }
  // However it arrived, the outcome is the one for the whole input.
  HeadScan whole = ScanHead(buffer);
  if (whole.state != scan.state || whole.length != scan.length) std::abort();
  if (scan.state != HeadState::kComplete) return 0;
  if (scan.length > kMaxHead) std::abort();

  auto parsed = ParseHead(std::string_view(buffer).substr(0, scan.length));
  auto* head = std::get_if<RequestHead>(&parsed);
  if (!head) return 0;
  if (head->headers.size() > kMaxHeaders || !qantel::IsValidUtf8(head->path)) std::abort();
  if (head->path.find_first_of("?#") != std::string::npos) std::abort();
  if (RouteOf(*head) == Route::kApi) {
    auto checked = CheckApiHead(*head);
    if (auto* length = std::get_if<std::size_t>(&checked); length && *length > kMaxBody) std::abort();
    if (TokenHeader(*head, "x-device").size() > kMaxTokenHeader) std::abort();
  } else if (RouteOf(*head) == Route::kFile) {
    Answer a = FileRoute(head->path, {}, {});
    if (a.status != 200 && a.status != 404) std::abort();
  }
  return 0;
}
