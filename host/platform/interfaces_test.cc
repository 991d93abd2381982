#include "platform/interfaces.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace qantel::platform {
namespace {

std::string Dotted(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
         std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

// In a child process with a network namespace of its own (root only): sets
// up links with `script`, then gives "address virtual default" per address.
std::map<std::string, std::string> InterfacesAfter(const std::string& script) {
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    if (unshare(CLONE_NEWNET) != 0) _exit(2);
    if (std::system(("ip link set lo up && " + script + " >/dev/null 2>&1").c_str()) != 0) _exit(3);
    std::string text;
    for (const InterfaceAddress& i : InterfaceAddressesV4()) {
      text += Dotted(i.address) + " " + (i.virtual_link ? "virtual" : "link") + " " +
              (i.default_route ? "default" : "-") + "\n";
    }
    if (write(out[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(4);
    _exit(0);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::map<std::string, std::string> found;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    found["exit"] = std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return found;
  }
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = text.substr(at, end - at);
    found[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
  }
  return found;
}

TEST(InterfacesTest, MarksVirtualLinksAndTheDefaultRoute) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a private network namespace";
  // A macvlan stands in for the shop's network card: an Ethernet link of its
  // own driver. Beside it a container's veth end, a bridge and a tunnel.
  auto found = InterfacesAfter(
      "ip link add va type veth peer name vb && ip link add nic0 link vb type macvlan && "
      "ip link add br0 type bridge && ip tuntap add dev tq0 mode tun && "
      "ip addr add 10.77.0.1/24 dev va && ip addr add 192.168.1.20/24 dev nic0 && "
      "ip addr add 172.17.0.1/16 dev br0 && ip addr add 10.8.0.2/24 dev tq0 && "
      "for l in va vb nic0 br0 tq0; do ip link set $l up; done && "
      "ip route add default via 192.168.1.1 dev nic0");
  if (found.count("exit")) GTEST_SKIP() << "links could not be made here (exit " << found["exit"] << ")";
  EXPECT_EQ(found["192.168.1.20"], "link default");
  EXPECT_EQ(found["10.77.0.1"], "virtual -");
  EXPECT_EQ(found["172.17.0.1"], "virtual -");
  EXPECT_EQ(found["10.8.0.2"], "virtual -");
  EXPECT_EQ(found["127.0.0.1"], "virtual -");
}

}  // namespace
}  // namespace qantel::platform
