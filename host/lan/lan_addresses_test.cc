#include "lan/lan_addresses.h"

#include <gtest/gtest.h>

namespace qantel::lan {
namespace {

using platform::InterfaceAddress;

constexpr std::uint32_t Ip(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}

std::vector<std::string> Dotted(const std::vector<std::uint32_t>& list) {
  std::vector<std::string> out;
  for (std::uint32_t a : list) out.push_back(DottedQuad(a));
  return out;
}

TEST(LanAddressesTest, ServesEveryPrivateAddressAndShowsTheLikelyOnesFirst) {
  struct Case {
    const char* label;
    std::vector<InterfaceAddress> interfaces;
    std::vector<std::string> served, shown;
  };
  const InterfaceAddress wifi{Ip(192, 168, 1, 20), false, true};
  const InterfaceAddress cable{Ip(10, 0, 0, 5)};
  const InterfaceAddress docker{Ip(172, 17, 0, 1), true};
  const InterfaceAddress vpn{Ip(10, 8, 0, 2), true};
  const InterfaceAddress public_ip{Ip(8, 8, 8, 8), false, true};
  const Case cases[] = {
      {"the default route's first, then the other card, no bridge or tunnel",
       {docker, cable, vpn, wifi},
       {"10.0.0.5", "10.8.0.2", "172.17.0.1", "192.168.1.20"},
       {"192.168.1.20", "10.0.0.5"}},
      {"without a default route: the cards in order", {vpn, cable}, {"10.0.0.5", "10.8.0.2"}, {"10.0.0.5"}},
      {"only virtual links: all of them", {docker, vpn}, {"10.8.0.2", "172.17.0.1"}, {"10.8.0.2", "172.17.0.1"}},
      {"a public default route is never shown", {public_ip, docker}, {"172.17.0.1"}, {"172.17.0.1"}},
      {"an address listed twice once", {cable, cable, wifi}, {"10.0.0.5", "192.168.1.20"}, {"192.168.1.20", "10.0.0.5"}},
      {"nothing private", {public_ip}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Dotted(LanAddressList(c.interfaces)), c.served);
    EXPECT_EQ(Dotted(ShownLanAddresses(c.interfaces)), c.shown);
  }
}

}  // namespace
}  // namespace qantel::lan
