// A client for LAN tests: a TCP connection from a chosen source address,
// optionally TLS (1.2 or 1.3) checked against the LAN CA, exact bytes out,
// everything in until the server closes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <string>
#include <vector>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "lan/openssl_ptr.h"

namespace qantel::lan::testing {

class TestClient {
 public:
  // Connects (blocking) to ip:port from source ("" = any).
  TestClient(const std::string& ip, int port, const std::string& source = "") {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!source.empty()) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      inet_pton(AF_INET, source.c_str(), &from.sin_addr);
      if (bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) Fail();
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, ip.c_str(), &to.sin_addr);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) Fail();
  }
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;
  ~TestClient() {
    ssl_.reset();
    if (fd_ >= 0) close(fd_);
  }

  bool connected() const { return fd_ >= 0; }

  // TLS handshake, trusting only ca_der; max_version e.g. TLS1_2_VERSION.
  bool Handshake(const std::vector<std::uint8_t>& ca_der, int max_version = TLS1_3_VERSION) {
    if (fd_ < 0) return false;
    ctx_.reset(SSL_CTX_new(TLS_client_method()));
    SSL_CTX_set_max_proto_version(ctx_.get(), max_version);
    const unsigned char* in = ca_der.data();
    X509Ptr ca(d2i_X509(nullptr, &in, static_cast<long>(ca_der.size())));
    X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx_.get()), ca.get());
    SSL_CTX_set_verify(ctx_.get(), SSL_VERIFY_PEER, nullptr);
    ssl_.reset(SSL_new(ctx_.get()));
    SSL_set_fd(ssl_.get(), fd_);
    bool ok = SSL_connect(ssl_.get()) == 1;
    ERR_clear_error();
    return ok;
  }

  bool Send(const std::string& bytes) {
    if (ssl_) {
      std::size_t done = 0;
      return SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &done) == 1;
    }
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // Everything until the server closes or `wait` passes without a byte.
  std::string ReadAll(std::chrono::milliseconds wait = std::chrono::seconds(40)) {
    std::string out;
    char buffer[16384];
    for (;;) {
      if (!ssl_ || SSL_pending(ssl_.get()) == 0) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
          timed_out_ = true;
          break;
        }
      }
      std::size_t got = 0;
      if (ssl_) {
        if (SSL_read_ex(ssl_.get(), buffer, sizeof buffer, &got) != 1) break;
      } else {
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        got = static_cast<std::size_t>(n);
      }
      out.append(buffer, got);
    }
    ERR_clear_error();
    return out;
  }

  // Whether the server closed (end or reset) within `wait`, without a byte.
  bool ClosedWithin(std::chrono::milliseconds wait) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
    char byte;
    return recv(fd_, &byte, 1, MSG_PEEK) <= 0;
  }

  // Over TLS: whether the session ended (closing alert, end or reset)
  // within `wait`; session tickets and other records are read through.
  bool EndedWithin(std::chrono::milliseconds wait) {
    timeval tv{static_cast<time_t>(wait.count() / 1000),
               static_cast<suseconds_t>(wait.count() % 1000 * 1000)};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char byte;
    std::size_t got = 0;
    int rc = SSL_read_ex(ssl_.get(), &byte, 1, &got);
    int err = rc == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl_.get(), rc);
    bool timed_out = err == SSL_ERROR_WANT_READ ||
                     (err == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK));
    ERR_clear_error();
    timeval none{};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    return rc != 1 && !timed_out;
  }

  bool timed_out() const { return timed_out_; }

 private:
  void Fail() {
    close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
  SslCtxPtr ctx_;
  SslPtr ssl_;
  bool timed_out_ = false;
};

}  // namespace qantel::lan::testing
