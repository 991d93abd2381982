// One accepted connection wrapped in a TLS server session, on a non-blocking
// socket: every wait is a poll bounded by the per-wait timeout and the
// caller's deadline, and woken by the listener's stop event.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include <openssl/ssl.h>

#include "lan/openssl_ptr.h"

namespace qantel::lan {

using Clock = std::chrono::steady_clock;

enum class Io { kOk, kEnd, kTimeout, kStopped, kError };

// Waits until fd is ready for `events`, `until` has passed, or stop_fd (when
// not -1) has become readable.
Io WaitSocket(int fd, short events, int stop_fd, Clock::time_point until);

// After an answer: ends our side, reads and drops what the client still
// sends for a moment (a reset could discard the answer before the client
// reads it), and closes fd.
void DrainAndClose(int fd, int stop_fd);

class TlsStream {
 public:
  // Takes fd (non-blocking). stop_fd becomes readable when the listener stops.
  TlsStream(SSL_CTX* ctx, int fd, int stop_fd, std::chrono::milliseconds io_timeout);
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;
  ~TlsStream();  // closes without a word unless Finish ran

  bool ok() const { return ssl_ != nullptr; }

  // Appends at most max decrypted bytes to out; the handshake runs during
  // the first reads. Waits at most io_timeout and never past deadline.
  Io Read(std::string& out, std::size_t max, Clock::time_point deadline);

  // Writes everything; each wait at most io_timeout. Once the listener
  // stops, the rest must go within a short grace.
  Io Write(std::string_view data);

  // After an answer: the closing alert, the end of our side, a short drain
  // of what the client still sends (so it reads the answer before any
  // reset), and close.
  void Finish();

 private:
  Io Wait(short events, Clock::time_point until, bool watch_stop);
  void CloseSocket();

  SslPtr ssl_;
  int fd_;
  int stop_fd_;
  std::chrono::milliseconds io_timeout_;
  bool stopped_ = false;
};

}  // namespace qantel::lan
