// The LAN address list: the machine's IPv4 addresses in 10.0.0.0/8,
// 172.16.0.0/12 and 192.168.0.0/16, ascending, without duplicates.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qantel::lan {

bool IsPrivateV4(std::uint32_t address);
std::vector<std::uint32_t> LanAddressList(std::span<const std::uint32_t> interface_addresses);
std::string DottedQuad(std::uint32_t address);

}  // namespace qantel::lan
