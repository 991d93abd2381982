// The machine's IPv4 interface addresses (the adapter address list).
#pragma once

#include <cstdint>
#include <vector>

namespace qantel::platform {

// IPv4 addresses of the interfaces that are up, in host byte order, in the
// order the system lists them. Empty when the enumeration fails.
std::vector<std::uint32_t> InterfaceAddressesV4();

}  // namespace qantel::platform
