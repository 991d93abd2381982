// The LAN listener's fixed numbers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace qantel::lan {

inline constexpr std::uint16_t kLanPort = 47800;
// Connections served at once; more are closed without a handshake.
inline constexpr std::size_t kMaxConnections = 64;
// Connections served at once for one source address, so one device cannot
// take every slot.
inline constexpr std::size_t kMaxConnectionsPerSource = 8;
// Longest wait for one read or one write to make progress.
inline constexpr std::chrono::milliseconds kIoTimeout{15000};
// Handshake and head of one request, however the bytes trickle in.
inline constexpr std::chrono::milliseconds kHeadDeadline = 2 * kIoTimeout;
// After the head the body must keep this average pace (after a grace of
// kIoTimeout); at this rate the largest body takes 128 s.
inline constexpr std::size_t kMinBodyBytesPerSecond = 64 * 1024;
// Longest wait for the page's answer to one relayed request.
inline constexpr std::chrono::seconds kRelayTimeout{30};
inline constexpr std::size_t kMaxHead = 16384;
inline constexpr std::size_t kMaxHeaders = 48;
inline constexpr std::size_t kMaxBody = 8388608;
inline constexpr std::size_t kMaxTokenHeader = 128;

}  // namespace qantel::lan
