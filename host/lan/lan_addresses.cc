#include "lan/lan_addresses.h"

#include <algorithm>

namespace qantel::lan {
namespace {

std::vector<std::uint32_t> SortedUnique(std::vector<std::uint32_t> list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

}  // namespace

bool IsPrivateV4(std::uint32_t a) {
  return (a >> 24) == 10 || (a >> 20) == ((172u << 4) | 1u) || (a >> 16) == ((192u << 8) | 168u);
}

std::vector<std::uint32_t> LanAddressList(std::span<const platform::InterfaceAddress> interfaces) {
  std::vector<std::uint32_t> list;
  for (const auto& i : interfaces) {
    if (IsPrivateV4(i.address)) list.push_back(i.address);
  }
  return SortedUnique(std::move(list));
}

std::vector<std::uint32_t> ShownLanAddresses(std::span<const platform::InterfaceAddress> interfaces) {
  std::vector<std::uint32_t> routed, physical;
  for (const auto& i : interfaces) {
    if (!IsPrivateV4(i.address) || i.virtual_link) continue;
    (i.default_route ? routed : physical).push_back(i.address);
  }
  if (routed.empty() && physical.empty()) return LanAddressList(interfaces);
  std::vector<std::uint32_t> shown = SortedUnique(std::move(routed));
  for (std::uint32_t a : SortedUnique(std::move(physical))) {
    if (std::find(shown.begin(), shown.end(), a) == shown.end()) shown.push_back(a);
  }
  return shown;
}

std::string DottedQuad(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
         std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

}  // namespace qantel::lan
