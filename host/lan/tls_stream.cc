#include "lan/tls_stream.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <openssl/err.h>

namespace qantel::lan {
namespace {

constexpr std::chrono::milliseconds kStopGrace{1000};
constexpr std::chrono::milliseconds kDrainTime{1000};

}  // namespace

Io WaitSocket(int fd, short events, int stop_fd, Clock::time_point until) {
  for (;;) {
    auto now = Clock::now();
    if (now >= until) return Io::kTimeout;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    pollfd fds[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
    int n = poll(fds, stop_fd >= 0 ? 2 : 1, static_cast<int>(wait.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Io::kError;
    if (stop_fd >= 0 && fds[1].revents) return Io::kStopped;
    if (fds[0].revents) return Io::kOk;
  }
}

void DrainAndClose(int fd, int stop_fd) {
  shutdown(fd, SHUT_WR);
  Clock::time_point until = Clock::now() + kDrainTime;
  char scratch[16384];
  while (WaitSocket(fd, POLLIN, stop_fd, until) == Io::kOk) {
    if (recv(fd, scratch, sizeof scratch, 0) <= 0) break;
  }
  close(fd);
}

TlsStream::TlsStream(SSL_CTX* ctx, int fd, int stop_fd, std::chrono::milliseconds io_timeout)
    : ssl_(SSL_new(ctx)), fd_(fd), stop_fd_(stop_fd), io_timeout_(io_timeout) {
  if (ssl_ && SSL_set_fd(ssl_.get(), fd) == 1) {
    SSL_set_accept_state(ssl_.get());
  } else {
    ssl_.reset();
  }
}

TlsStream::~TlsStream() {
  // A failed or cut session is freed without a closing alert.
  ssl_.reset();
  CloseSocket();
  ERR_clear_error();
}

void TlsStream::CloseSocket() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

Io TlsStream::Wait(short events, Clock::time_point until, bool watch_stop) {
  return WaitSocket(fd_, events, watch_stop ? stop_fd_ : -1, until);
}

Io TlsStream::Read(std::string& out, std::size_t max, Clock::time_point deadline) {
  if (!ssl_) return Io::kError;
  Clock::time_point until = std::min(deadline, Clock::now() + io_timeout_);
  std::size_t old_size = out.size();
  out.resize(old_size + max);
  for (;;) {
    std::size_t got = 0;
    int rc = SSL_read_ex(ssl_.get(), out.data() + old_size, max, &got);
    if (rc == 1) {
      out.resize(old_size + got);
      return Io::kOk;
    }
    int err = SSL_get_error(ssl_.get(), rc);
    Io waited;
    if (err == SSL_ERROR_WANT_READ) {
      waited = Wait(POLLIN, until, true);
    } else if (err == SSL_ERROR_WANT_WRITE) {
      waited = Wait(POLLOUT, until, true);
    } else {
      out.resize(old_size);
      return err == SSL_ERROR_ZERO_RETURN ? Io::kEnd : Io::kError;
    }
    if (waited != Io::kOk) {
      out.resize(old_size);
      return waited;
    }
  }
}

Io TlsStream::Write(std::string_view data) {
  if (!ssl_) return Io::kError;
  Clock::time_point grace_end = Clock::time_point::max();
  std::size_t done = 0;
  while (done < data.size()) {
    std::size_t wrote = 0;
    int rc = SSL_write_ex(ssl_.get(), data.data() + done, data.size() - done, &wrote);
    if (rc == 1) {
      done += wrote;
      continue;
    }
    int err = SSL_get_error(ssl_.get(), rc);
    short events;
    if (err == SSL_ERROR_WANT_WRITE) {
      events = POLLOUT;
    } else if (err == SSL_ERROR_WANT_READ) {
      events = POLLIN;
    } else {
      return Io::kError;
    }
    for (;;) {
      Clock::time_point until = std::min(grace_end, Clock::now() + io_timeout_);
      Io waited = Wait(events, until, !stopped_);
      if (waited == Io::kOk) break;
      if (waited != Io::kStopped) return waited;
      stopped_ = true;
      grace_end = Clock::now() + kStopGrace;
    }
  }
  return Io::kOk;
}

void TlsStream::Finish() {
  if (!ssl_ || fd_ < 0) return;
  if (SSL_is_init_finished(ssl_.get())) {
    int rc = SSL_shutdown(ssl_.get());
    if (rc < 0 && SSL_get_error(ssl_.get(), rc) == SSL_ERROR_WANT_WRITE &&
        Wait(POLLOUT, Clock::now() + kStopGrace, false) == Io::kOk) {
      SSL_shutdown(ssl_.get());
    }
  }
  // Bytes the client still sends (the rest of a refused body, say) would
  // make close() reset the connection.
  ssl_.reset();
  DrainAndClose(fd_, stopped_ ? -1 : stop_fd_);
  fd_ = -1;
}

}  // namespace qantel::lan
