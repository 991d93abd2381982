// The main window's page as the relay sees it: a channel that records every
// relay message and, when told to, answers each at once with lan_reply.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/channel.h"
#include "lan/lan_service.h"

namespace qantel::lan::testing {

class FakePage : public bridge::Channel {
 public:
  FakePage(Lan& lan, bool answers) : lan_(lan), answers_(answers) {}
  ~FakePage() override {
    for (auto& t : repliers_) t.join();
  }

  // Answers 200 with what arrived: {"device", "session", "size", "body"
  // (the body when it is short)}.
  void Post(nlohmann::json message) override {
    nlohmann::json parsed = nlohmann::json::parse(message.get<std::string>());
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(parsed);
      arrived_.notify_all();
    }
    if (!answers_) return;
    std::lock_guard lock(mutex_);
    repliers_.emplace_back([this, parsed] {
      std::string body = parsed["body"];
      nlohmann::json answer = {{"device", parsed["device"]},
                               {"session", parsed["session"]},
                               {"size", body.size()},
                               {"body", body.size() <= 64 ? body : ""}};
      (void)lan_.Reply(parsed["id"].get<std::uint64_t>(), 200, answer.dump());
    });
  }

  std::vector<nlohmann::json> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  // Waits until n messages arrived.
  bool WaitFor(std::size_t n, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, wait, [&] { return messages_.size() >= n; });
  }

 private:
  Lan& lan_;
  bool answers_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<nlohmann::json> messages_;
  std::vector<std::thread> repliers_;
};

}  // namespace qantel::lan::testing
