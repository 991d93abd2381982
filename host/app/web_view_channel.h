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
  // view: a weak reference to the calling web view, shared with the call;
  // the channel never holds the view itself, so any thread may drop it.
  static std::shared_ptr<WebViewChannel> Open(std::shared_ptr<GWeakRef> view, std::string id);

  void Post(nlohmann::json message) override;

 private:
  WebViewChannel(std::shared_ptr<GWeakRef> view, std::string id);
  void Flush();

  const std::shared_ptr<GWeakRef> view_;
  const std::string id_;
  std::mutex mutex_;
  std::deque<nlohmann::json> queue_;
  bool flush_scheduled_ = false;
};

}  // namespace qantel::app
