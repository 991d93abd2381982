#include "app/web_view_channel.h"

#include <cstring>

#include "bridge/wire.h"

namespace qantel::app {

std::shared_ptr<WebViewChannel> WebViewChannel::Open(WebKitWebView* view, std::string id) {
  return std::shared_ptr<WebViewChannel>(new WebViewChannel(view, std::move(id)));
}

WebViewChannel::WebViewChannel(WebKitWebView* view, std::string id) : id_(std::move(id)) {
  g_weak_ref_init(&view_, view);
}

WebViewChannel::~WebViewChannel() { g_weak_ref_clear(&view_); }

void WebViewChannel::Post(nlohmann::json message) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(message));
    if (flush_scheduled_) return;
    flush_scheduled_ = true;
  }
  // Runs at once on the main thread, otherwise queued to the main loop.
  auto* self = new std::shared_ptr<WebViewChannel>(shared_from_this());
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT, &WebViewChannel::Flush, self,
      [](gpointer p) { delete static_cast<std::shared_ptr<WebViewChannel>*>(p); });
}

gboolean WebViewChannel::Flush(gpointer data) {
  WebViewChannel& self = **static_cast<std::shared_ptr<WebViewChannel>*>(data);
  nlohmann::json batch = nlohmann::json::array();
  {
    std::lock_guard lock(self.mutex_);
    for (auto& m : self.queue_) batch.push_back(std::move(m));
    self.queue_.clear();
    self.flush_scheduled_ = false;
  }
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&self.view_));
  if (!view) return G_SOURCE_REMOVE;
  // Only the app's own page gets the messages; after a navigation elsewhere
  // they are dropped.
  const char* uri = webkit_web_view_get_uri(view);
  std::string prefix = std::string(bridge::kAppOrigin) + "/";
  if (uri && std::strncmp(uri, prefix.c_str(), prefix.size()) == 0) {
    auto dump = [](const nlohmann::json& j) {
      return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    // JSON is valid JavaScript, so the values need no further quoting.
    std::string script = "window.hostBridge && hostBridge.__deliver(" + dump(self.id_) + ", " +
                         dump(batch) + ");";
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  g_object_unref(view);
  return G_SOURCE_REMOVE;
}

}  // namespace qantel::app
