#include "app/web_view_channel.h"

#include <cstring>

#include "bridge/wire.h"
#include "platform/main_thread.h"

namespace qantel::app {

std::shared_ptr<WebViewChannel> WebViewChannel::Open(std::shared_ptr<GWeakRef> view,
                                                     std::string id) {
  return std::shared_ptr<WebViewChannel>(new WebViewChannel(std::move(view), std::move(id)));
}

WebViewChannel::WebViewChannel(std::shared_ptr<GWeakRef> view, std::string id)
    : view_(std::move(view)), id_(std::move(id)) {}

void WebViewChannel::Post(nlohmann::json message) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(message));
    if (flush_scheduled_) return;
    flush_scheduled_ = true;
  }
  platform::RunOnMainThread([self = shared_from_this()] { self->Flush(); });
}

void WebViewChannel::Flush() {
  nlohmann::json batch = nlohmann::json::array();
  {
    std::lock_guard lock(mutex_);
    for (auto& m : queue_) batch.push_back(std::move(m));
    queue_.clear();
    flush_scheduled_ = false;
  }
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(view_.get()));
  if (!view) return;
  // Only the app's own page gets the messages; after a navigation elsewhere
  // they are dropped.
  const char* uri = webkit_web_view_get_uri(view);
  std::string prefix = std::string(bridge::kAppOrigin) + "/";
  if (uri && std::strncmp(uri, prefix.c_str(), prefix.size()) == 0) {
    auto dump = [](const nlohmann::json& j) {
      return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    // JSON is valid JavaScript, so the values need no further quoting.
    std::string script = "window.hostBridge && hostBridge.__deliver(" + dump(id_) + ", " +
                         dump(batch) + ");";
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  g_object_unref(view);
}

}  // namespace qantel::app
