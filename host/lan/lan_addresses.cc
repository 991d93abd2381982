#include "lan/lan_addresses.h"

#include <algorithm>

namespace qantel::lan {

bool IsPrivateV4(std::uint32_t a) {
  return (a >> 24) == 10 || (a >> 20) == ((172u << 4) | 1u) || (a >> 16) == ((192u << 8) | 168u);
}

std::vector<std::uint32_t> LanAddressList(std::span<const std::uint32_t> interface_addresses) {
  std::vector<std::uint32_t> list;
  for (std::uint32_t a : interface_addresses) {
    if (IsPrivateV4(a)) list.push_back(a);
  }
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

std::string DottedQuad(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
         std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

}  // namespace qantel::lan
