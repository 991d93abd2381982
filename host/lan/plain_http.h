// Plain HTTP on the HTTPS port: a person who typed the address without
// "https://" is sent to the right one instead of being cut off.
#pragma once

#include <cstdint>

#include "lan/http_answer.h"
#include "lan/tls_stream.h"

namespace qantel::lan {

// What the client's first byte says it speaks: a TLS handshake record, an
// HTTP request line (a method's first letter), or neither.
enum class Opening { kTls, kPlainHttp, kOther };

// Waits (without taking it) for the first byte, until `until` or the stop event.
Opening PeekOpening(int fd, int stop_fd, Clock::time_point until);

// A redirect to "https://<local>:47800/" with a short text saying so.
Answer PlainHttpAnswer(std::uint32_t local);

// Writes the answer on the bare socket, drains and closes it (takes fd).
void SendPlain(int fd, int stop_fd, const Answer& answer, Clock::time_point until);

}  // namespace qantel::lan
