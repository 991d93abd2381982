#include "lan/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace qantel::lan {
namespace {

std::uint32_t AddressOf(const sockaddr_in& address) { return ntohl(address.sin_addr.s_addr); }

}  // namespace

Result<std::unique_ptr<Listener>> Listener::Bind(std::uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Error{"port_busy"};
  // Lets a new start bind while old connections linger in TIME_WAIT; a
  // second listener on the port is still refused.
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 128) != 0) {
    close(fd);
    return Error{"port_busy"};
  }
  int stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_fd < 0) {
    close(fd);
    return Error{"port_busy"};
  }
  return std::unique_ptr<Listener>(new Listener(fd, stop_fd));
}

Listener::~Listener() {
  Stop();
  if (listen_fd_ >= 0) close(listen_fd_);
  close(stop_fd_);
}

void Listener::Start(ServeContext context, std::vector<std::uint32_t> lan_addresses) {
  context_ = std::move(context);
  context_.stop_fd = stop_fd_;
  lan_addresses_ = std::move(lan_addresses);
  thread_ = std::thread([this] { Run(); });
}

void Listener::Stop() {
  if (!thread_.joinable()) return;
  std::uint64_t one = 1;
  // The event stays readable: every poll of every thread wakes from now on.
  while (write(stop_fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
  thread_.join();
}

void Listener::Run() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || fds[1].revents) break;
    sockaddr_in peer{};
    socklen_t peer_size = sizeof peer;
    int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &peer_size,
                     SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    sockaddr_in local{};
    socklen_t local_size = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
        local.sin_family != AF_INET || peer.sin_family != AF_INET) {
      close(fd);
      continue;
    }
    Accept(fd, AddressOf(local), AddressOf(peer));
  }
  close(listen_fd_);
  listen_fd_ = -1;
  for (Worker& worker : workers_) worker.thread.join();
  workers_.clear();
}

void Listener::Accept(int fd, std::uint32_t local, std::uint32_t source) {
  ReapFinished();
  // Only the LAN addresses are served: not loopback, a VPN or a public
  // address of this machine.
  if (!std::binary_search(lan_addresses_.begin(), lan_addresses_.end(), local)) {
    close(fd);
    return;
  }
  {
    std::lock_guard lock(counts_mutex_);
    if (in_flight_ >= kMaxConnections || per_source_[source] >= kMaxConnectionsPerSource) {
      if (per_source_[source] == 0) per_source_.erase(source);
      close(fd);
      return;
    }
    ++in_flight_;
    ++per_source_[source];
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto finish = [this, source, done] {
    std::lock_guard lock(counts_mutex_);
    --in_flight_;
    if (--per_source_[source] == 0) per_source_.erase(source);
    done->store(true);
  };
  try {
    workers_.push_back({std::thread([this, fd, finish] {
                          ServeConnection(fd, context_);
                          finish();
                        }),
                        done});
  } catch (const std::system_error&) {
    close(fd);
    finish();
  }
}

void Listener::ReapFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace qantel::lan
