// The machine's IPv4 interface addresses (the adapter address list).
// Threads: any thread (each call reads the system's list afresh).
#pragma once

#include <cstdint>
#include <vector>

namespace qantel::platform {

struct InterfaceAddress {
  std::uint32_t address = 0;  // host byte order
  // A bridge, a tunnel or one end of a virtual pair (containers, virtual
  // machines, VPNs): not a network the shop's devices are on.
  bool virtual_link = false;
  // Its interface carries the default route.
  bool default_route = false;
};

// IPv4 addresses of the interfaces that are up, in the order the system
// lists them. Empty when the enumeration fails.
std::vector<InterfaceAddress> InterfaceAddressesV4();

}  // namespace qantel::platform
