// The host side of a page Channel in a web view: messages are queued under a
// lock and handed to the page from the main loop, in the order posted.
#pragma once

#include <webkit/webkit.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/channel.h"

namespace qantel::app {

class WebViewChannel : public bridge::Channel,
                       public std::enable_shared_from_this<WebViewChannel> {
 public:
  static std::shared_ptr<WebViewChannel> Open(WebKitWebView* view, std::string id);
  ~WebViewChannel() override;

  void Post(nlohmann::json message) override;

 private:
  WebViewChannel(WebKitWebView* view, std::string id);
  static gboolean Flush(gpointer self);

  GWeakRef view_;
  const std::string id_;
  std::mutex mutex_;
  std::deque<nlohmann::json> queue_;
  bool flush_scheduled_ = false;
};

}  // namespace qantel::app
