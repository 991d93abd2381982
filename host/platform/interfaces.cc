#include "platform/interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace qantel::platform {
namespace {

// The link's name without an alias label ("eth0:1" is eth0).
std::string LinkName(const char* name) {
  std::string link(name);
  return link.substr(0, link.find(':'));
}

// Asked of the kernel by ioctl, not read from /sys, whose view is that of the
// network namespace it was mounted in.
bool IsVirtualLink(const std::string& link) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, link.c_str(), IFNAMSIZ - 1);
  // Tunnels (WireGuard, tun, GRE, IP in IP) are not Ethernet links at all.
  bool ethernet = ioctl(fd, SIOCGIFHWADDR, &request) == 0 && request.ifr_hwaddr.sa_family == ARPHRD_ETHER;
  ethtool_drvinfo info{};
  info.cmd = ETHTOOL_GDRVINFO;
  request.ifr_data = reinterpret_cast<char*>(&info);
  std::string driver = ioctl(fd, SIOCETHTOOL, &request) == 0 ? info.driver : "";
  close(fd);
  // Bridges, tap devices, container pairs and overlays look like Ethernet.
  return !ethernet || driver == "bridge" || driver == "tun" || driver == "veth" || driver == "vxlan";
}

// The interface of the default route with the lowest metric, from /proc/net/route.
std::string DefaultRouteLink() {
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // the column titles
  std::string best;
  long best_metric = std::numeric_limits<long>::max();
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string link, destination, gateway, mask;
    unsigned flags = 0;
    long refs = 0, use = 0, metric = 0;
    if (!(fields >> link >> destination >> gateway >> std::hex >> flags >> std::dec >> refs >> use >>
          metric >> mask)) {
      continue;
    }
    bool up = flags & 0x1;  // RTF_UP
    if (up && destination == "00000000" && mask == "00000000" && metric < best_metric) {
      best = link;
      best_metric = metric;
    }
  }
  return best;
}

}  // namespace

std::vector<InterfaceAddress> InterfaceAddressesV4() {
  std::vector<InterfaceAddress> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  std::string default_link = DefaultRouteLink();
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    if (!(it->ifa_flags & IFF_UP)) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
    std::string link = LinkName(it->ifa_name);
    out.push_back({ntohl(in->sin_addr.s_addr), IsVirtualLink(link), !link.empty() && link == default_link});
  }
  freeifaddrs(list);
  return out;
}

}  // namespace qantel::platform
