// The LAN service: lan_start, lan_stop and lan_reply over one listener, and
// the relay of "/api" requests to the main window's page.
//
// Relay message, posted on the page's channel as one text, the compact JSON
// of {"id": unsigned 64-bit request id, "device": "x-device" or "",
// "session": "x-session" or "", "body": the request body unchanged, "peer":
// the device's IPv4 address, dotted, "posted": the host's posting time in
// milliseconds since 1970 (UTC)}. The
// page answers each id once with lan_reply {"id", "status" 200-599, "body"
// JSON text}; a page that does not answer within 30 s, or answers late,
// leaves the device with 503 {"error":"lan_busy"}. The page refuses a message
// that waited longer than about 20 s, so a request the device was told failed
// never runs later.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/asset_table.h"
#include "bridge/channel.h"
#include "common/result.h"
#include "lan/connection.h"
#include "lan/lan_limits.h"
#include "lan/listener.h"
#include "lan/openssl_ptr.h"
#include "platform/interfaces.h"

namespace qantel::lan {

struct LanInfo {
  std::vector<std::string> urls;  // "https://10.0.0.5:47800"
  std::string fingerprint;
  nlohmann::json ToJson() const { return {{"urls", urls}, {"fingerprint", fingerprint}}; }
};

struct LanOptions {
  // The machine's IPv4 addresses; the platform's list when empty.
  std::function<std::vector<platform::InterfaceAddress>()> interface_addresses;
  std::chrono::milliseconds io_timeout = kIoTimeout;
};

class Lan {
 public:
  explicit Lan(std::span<const assets::AssetEntry> assets, LanOptions options = LanOptions());
  ~Lan();
  Lan(const Lan&) = delete;
  Lan& operator=(const Lan&) = delete;

  // Binds the channel (also when running: a reloaded page takes over the
  // relay); starts the listener unless it runs. Errors: "no_lan", a
  // certificate or TLS text, "port_busy".
  Result<LanInfo> Start(const std::filesystem::path& data_dir,
                        std::shared_ptr<bridge::Channel> channel);
  // Closes every connection and joins every thread; a request waiting for
  // the page is answered lan_busy. Harmless when stopped.
  void Stop();
  // Hands the page's answer to the waiting request; an unknown or timed-out
  // id is dropped. Fails with "invalid" when status is outside 200 to 599.
  Status Reply(std::uint64_t id, int status, std::string body);

  // The page has gone (its process died): requests waiting for it, and
  // those that come until a reloaded page binds its channel again, are
  // answered lan_busy at once.
  void PageGone();

  bool running() const { return running_.load(); }
  std::size_t pending_count();

 private:
  struct Slot {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<Answer> answer;
  };

  Answer Relay(RelayRequest request);

  std::span<const assets::AssetEntry> assets_;
  LanOptions options_;

  std::atomic<bool> running_{false};
  std::atomic<std::uint64_t> next_id_{0};
  std::mutex pending_mutex_;
  std::map<std::uint64_t, std::shared_ptr<Slot>> pending_;
  std::mutex channel_mutex_;
  std::shared_ptr<bridge::Channel> request_channel_;
  std::mutex info_mutex_;
  std::optional<LanInfo> info_;

  // Owned by the UI thread's calls (Start and Stop never overlap).
  SslCtxPtr tls_;
  std::unique_ptr<Listener> listener_;
};

}  // namespace qantel::lan
