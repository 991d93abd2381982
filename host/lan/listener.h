// The accepting thread and the connection threads of one running period.
// A connection is closed at once, without a handshake, when its local
// address is not a LAN address, when 64 are in flight, or when 8 are in
// flight from its source address. Each connection in flight has a thread of
// its own; threads are kept for the next connection rather than ended (a
// thread's end costs every core a TLB flush for its stack). Stop wakes every
// wait, answers nothing new, and joins every thread before it returns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/result.h"
#include "lan/connection.h"

namespace qantel::lan {

class Listener {
 public:
  // Binds 0.0.0.0:port; "port_busy" when that fails.
  static Result<std::unique_ptr<Listener>> Bind(std::uint16_t port);
  ~Listener();  // stops

  // context.stop_fd is set here. lan_addresses: the local addresses served.
  void Start(ServeContext context, std::vector<std::uint32_t> lan_addresses);
  void Stop();

 private:
  struct Accepted {
    int fd;
    std::uint32_t local;
    std::uint32_t source;
  };

  Listener(int listen_fd, int stop_fd) : listen_fd_(listen_fd), stop_fd_(stop_fd) {}
  void Run();
  void Accept(int fd, std::uint32_t local, std::uint32_t source);
  void Work();

  int listen_fd_;
  int stop_fd_;
  ServeContext context_;
  std::vector<std::uint32_t> lan_addresses_;
  std::thread thread_;

  std::vector<std::thread> workers_;  // started by the accepting thread only
  std::mutex mutex_;                  // guards everything below
  std::condition_variable work_;
  std::deque<Accepted> queue_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::size_t in_flight_ = 0;
  std::map<std::uint32_t, std::size_t> per_source_;
};

}  // namespace qantel::lan
