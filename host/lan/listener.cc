#include "lan/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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
    // Small answers go out at once, not held for the client's acknowledgement.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Accept(fd, AddressOf(local), AddressOf(peer));
  }
  close(listen_fd_);
  listen_fd_ = -1;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  for (const Accepted& left : queue_) close(left.fd);
  queue_.clear();
}

void Listener::Accept(int fd, std::uint32_t local, std::uint32_t source) {
  // Only the LAN addresses are served: not loopback, a VPN or a public
  // address of this machine.
  if (!std::binary_search(lan_addresses_.begin(), lan_addresses_.end(), local)) {
    close(fd);
    return;
  }
  bool start_worker = false;
  {
    std::lock_guard lock(mutex_);
    auto count = per_source_.find(source);
    if (in_flight_ >= kMaxConnections ||
        (count != per_source_.end() && count->second >= kMaxConnectionsPerSource)) {
      close(fd);
      return;
    }
    ++in_flight_;
    ++per_source_[source];
    queue_.push_back({fd, local, source});
    // Every connection in flight has a thread: one more when none waits.
    if (idle_ < queue_.size()) start_worker = true;
  }
  if (start_worker) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // The queued connection waits for a thread that finishes.
    }
  }
  work_.notify_one();
}

void Listener::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    Accepted next = queue_.front();
    queue_.pop_front();
    lock.unlock();
    ServeConnection(next.fd, next.local, next.source, context_);
    lock.lock();
    --in_flight_;
    if (--per_source_[next.source] == 0) per_source_.erase(next.source);
  }
}

}  // namespace qantel::lan
