// The accepting thread and the connection threads of one running period.
// A connection is closed at once, without a handshake, when its local
// address is not a LAN address, when 64 are in flight, or when 8 are in
// flight from its source address. Stop wakes every wait, answers nothing
// new, and joins every thread before it returns.
#pragma once

#include <cstdint>
#include <list>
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
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  Listener(int listen_fd, int stop_fd) : listen_fd_(listen_fd), stop_fd_(stop_fd) {}
  void Run();
  void Accept(int fd, std::uint32_t local, std::uint32_t source);
  void ReapFinished();

  int listen_fd_;
  int stop_fd_;
  ServeContext context_;
  std::vector<std::uint32_t> lan_addresses_;
  std::thread thread_;

  std::list<Worker> workers_;  // the accepting thread's only
  std::mutex counts_mutex_;
  std::size_t in_flight_ = 0;
  std::map<std::uint32_t, std::size_t> per_source_;
};

}  // namespace qantel::lan
