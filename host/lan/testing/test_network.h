// A private network for LAN tests: the test process moves itself into a new
// network namespace (root only), so the real address enumeration sees only
// what the test sets up, nothing clashes with other runs, and nothing is
// left behind when the process ends.
//
//   va: 10.77.0.1/24, the main station's LAN address
//   vb: 198.51.100.7/24, a public address of the same machine (not served)
//       and the device addresses 198.51.100.10 ... 198.51.100.19
#pragma once

#include <sched.h>
#include <unistd.h>

#include <string>

#include "lan/testing/run.h"

namespace qantel::lan::testing {

inline constexpr const char* kLanIp = "10.77.0.1";
inline constexpr const char* kPublicIp = "198.51.100.7";
inline std::string DeviceIp(int n) { return "198.51.100." + std::to_string(10 + n); }

// Empty on success, else why the network cannot be had (the test skips).
inline std::string EnterTestNetwork() {
  static std::string outcome = [] () -> std::string {
    if (geteuid() != 0) return "needs root for a private network namespace";
    if (unshare(CLONE_NEWNET) != 0) return "unshare(CLONE_NEWNET) failed";
    std::string script =
        "ip link set lo up && ip link add va type veth peer name vb && "
        "ip addr add 10.77.0.1/24 dev va && ip addr add 198.51.100.7/24 dev vb && "
        "for i in 0 1 2 3 4 5 6 7 8 9; do ip addr add 198.51.100.$((10 + i))/24 dev vb; done && "
        "ip link set va up && ip link set vb up";
    RunResult set_up = Shell(script);
    if (set_up.status != 0) return "network set-up failed: " + set_up.output;
    return "";
  }();
  return outcome;
}

}  // namespace qantel::lan::testing
