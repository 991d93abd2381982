// The LAN address list: the machine's IPv4 addresses in 10.0.0.0/8,
// 172.16.0.0/12 and 192.168.0.0/16, ascending, without duplicates. The
// listener serves all of them; the devices tab shows them in the order a
// device is most likely to reach.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/interfaces.h"

namespace qantel::lan {

bool IsPrivateV4(std::uint32_t address);
std::vector<std::uint32_t> LanAddressList(std::span<const platform::InterfaceAddress> interfaces);
// The LAN addresses to show: those of the default route's interface first;
// bridges, tunnels and virtual pairs left out unless nothing else is there.
std::vector<std::uint32_t> ShownLanAddresses(std::span<const platform::InterfaceAddress> interfaces);
std::string DottedQuad(std::uint32_t address);

}  // namespace qantel::lan
