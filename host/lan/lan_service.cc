#include "lan/lan_service.h"

#include <csignal>

#include "lan/certificates.h"
#include "lan/lan_addresses.h"
#include "lan/tls_config.h"
#include "platform/interfaces.h"

namespace qantel::lan {
namespace {

Answer LanBusy() { return ApiAnswer(503, "{\"error\":\"lan_busy\"}"); }

std::int64_t NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Lan::Lan(std::span<const assets::AssetEntry> assets, LanOptions options)
    : assets_(assets), options_(std::move(options)) {
  if (!options_.interface_addresses) options_.interface_addresses = platform::InterfaceAddressesV4;
}

Lan::~Lan() { Stop(); }

Result<LanInfo> Lan::Start(const std::filesystem::path& data_dir,
                           std::shared_ptr<bridge::Channel> channel) {
  {
    std::lock_guard lock(channel_mutex_);
    request_channel_ = std::move(channel);
  }
  if (running_.load()) {
    std::lock_guard lock(info_mutex_);
    return *info_;
  }
  std::vector<platform::InterfaceAddress> interfaces = options_.interface_addresses();
  std::vector<std::uint32_t> addresses = LanAddressList(interfaces);
  if (addresses.empty()) return Error{"no_lan"};
  auto certificates = PrepareLanCertificates(data_dir, addresses);
  if (!certificates) return Error{certificates.error()};
  auto tls = BuildTlsServerContext(*certificates);
  if (!tls) return Error{tls.error()};
  auto listener = Listener::Bind(kLanPort);
  if (!listener) return Error{listener.error()};

  LanInfo info;
  for (std::uint32_t a : ShownLanAddresses(interfaces)) {
    info.urls.push_back("https://" + DottedQuad(a) + ":" + std::to_string(kLanPort));
  }
  info.fingerprint = certificates->fingerprint;
  {
    std::lock_guard lock(info_mutex_);
    info_ = info;
  }
  // A device that hangs up mid-answer must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  tls_ = std::move(*tls);
  listener_ = std::move(*listener);
  ServeContext context;
  context.tls = tls_.get();
  context.ca_der = std::move(certificates->ca_der);
  context.assets = assets_;
  context.relay = [this](RelayRequest request) { return Relay(std::move(request)); };
  context.io_timeout = options_.io_timeout;
  running_.store(true);
  listener_->Start(std::move(context), std::move(addresses));
  return info;
}

void Lan::Stop() {
  bool was_running = running_.exchange(false);
  {
    std::lock_guard lock(info_mutex_);
    info_.reset();
  }
  {
    std::lock_guard lock(channel_mutex_);
    request_channel_.reset();
  }
  if (!was_running) return;
  // The channel is gone, so no new request waits; answer those that do.
  std::map<std::uint64_t, std::shared_ptr<Slot>> waiting;
  {
    std::lock_guard lock(pending_mutex_);
    waiting.swap(pending_);
  }
  for (auto& [id, slot] : waiting) {
    std::lock_guard lock(slot->mutex);
    if (!slot->answer) slot->answer = LanBusy();
    slot->ready.notify_all();
  }
  listener_->Stop();
  listener_.reset();
  tls_.reset();
}

Status Lan::Reply(std::uint64_t id, int status, std::string body) {
  if (status < 200 || status > 599) return Error{"invalid"};
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(pending_mutex_);
    auto it = pending_.find(id);
    if (it == pending_.end()) return Ok{};
    slot = std::move(it->second);
    pending_.erase(it);
  }
  std::lock_guard lock(slot->mutex);
  if (!slot->answer) slot->answer = ApiAnswer(status, std::move(body));
  slot->ready.notify_all();
  return Ok{};
}

void Lan::PageGone() {
  {
    std::lock_guard lock(channel_mutex_);
    request_channel_.reset();
  }
  std::map<std::uint64_t, std::shared_ptr<Slot>> waiting;
  {
    std::lock_guard lock(pending_mutex_);
    waiting.swap(pending_);
  }
  for (auto& [id, slot] : waiting) {
    std::lock_guard lock(slot->mutex);
    if (!slot->answer) slot->answer = LanBusy();
    slot->ready.notify_all();
  }
}

std::size_t Lan::pending_count() {
  std::lock_guard lock(pending_mutex_);
  return pending_.size();
}

Answer Lan::Relay(RelayRequest request) {
  std::uint64_t id = next_id_.fetch_add(1);
  auto slot = std::make_shared<Slot>();
  {
    std::lock_guard lock(pending_mutex_);
    pending_[id] = slot;
  }
  auto forget = [&] {
    std::lock_guard lock(pending_mutex_);
    pending_.erase(id);
  };
  nlohmann::json message = {{"id", id},
                            {"device", std::move(request.device)},
                            {"session", std::move(request.session)},
                            {"body", std::move(request.body)},
                            {"peer", std::move(request.peer)},
                            {"posted", NowMillis()}};
  std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  message = nullptr;
  {
    std::lock_guard lock(channel_mutex_);
    if (!request_channel_) {
      forget();
      return LanBusy();
    }
    request_channel_->Post(std::move(text));
  }
  std::unique_lock lock(slot->mutex);
  slot->ready.wait_until(lock, std::chrono::steady_clock::now() + kRelayTimeout,
                         [&] { return slot->answer.has_value(); });
  std::optional<Answer> answer = std::move(slot->answer);
  lock.unlock();
  forget();
  return answer ? std::move(*answer) : LanBusy();
}

}  // namespace qantel::lan
