/*
 * Small checks on request headers and raw body sizes that commands can share.
 */
#include "bridge/request_checks.h"

#include <string>

#include "bridge/wire.h"

namespace qantel::bridge {

bool IsPrintableHeaderValue(std::string_view value) {
  for (unsigned char c : value) {
    // Tab and codes 32 to 126 pass; as unsigned values, bytes from 128 up fail the upper bound.
    if (c != '\t' && (c < 32 || c > 126)) return false;
  }
  return true;
}

std::optional<std::string_view> PrintableHeader(const Request& request, std::string_view name) {
  auto it = request.headers.find(std::string(name));
  if (it == request.headers.end() || !IsPrintableHeaderValue(it->second)) return std::nullopt;
  // The view refers to the request's own header string and must not outlive it.
  return std::string_view(it->second);
}

bool IsAcceptedRawBodySize(std::size_t size) { return size >= 1 && size <= kMaxBodySize; }

}  // namespace qantel::bridge
