// Checks every command makes of a request's shape, the same for all.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "bridge/command.h"

namespace qantel::bridge {

// A request header value of printable ASCII (32 to 126) or tab only.
bool IsPrintableHeaderValue(std::string_view value);

// The header's value when it is present and printable; nullopt otherwise
// (the command answers "invalid").
std::optional<std::string_view> PrintableHeader(const Request& request, std::string_view name);

// Raw bodies carry 1 to 536,870,912 bytes.
bool IsAcceptedRawBodySize(std::size_t size);

}  // namespace qantel::bridge
