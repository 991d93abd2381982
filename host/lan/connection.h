// One request on one accepted connection: TLS (or a pointer to it for plain
// HTTP), the head, the route, the body of "/api" and its relay, the answer,
// close.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <openssl/ssl.h>

#include "assets/asset_table.h"
#include "lan/http_answer.h"
#include "lan/lan_limits.h"
#include "lan/tls_stream.h"

namespace qantel::lan {

struct RelayRequest {
  std::string device;
  std::string session;
  std::string body;
  // The device's IPv4 address, dotted.
  std::string peer;
};

// What every connection of one listener shares; read-only while it runs.
struct ServeContext {
  SSL_CTX* tls = nullptr;
  std::vector<std::uint8_t> ca_der;
  std::span<const assets::AssetEntry> assets;
  std::function<Answer(RelayRequest)> relay;
  int stop_fd = -1;
  std::chrono::milliseconds io_timeout = kIoTimeout;
};

// When the body's byte number `received + 1` must have arrived: after a
// grace of one I/O timeout the body keeps the minimum pace, and a small
// request stays within the head's deadline.
Clock::time_point BodyDeadline(Clock::time_point accepted, Clock::time_point head_done,
                               std::size_t received, std::size_t length,
                               std::chrono::milliseconds io_timeout);

// Takes fd and closes it. local: the address the device reached; source:
// the device's own.
void ServeConnection(int fd, std::uint32_t local, std::uint32_t source, const ServeContext& context);

}  // namespace qantel::lan
