// The host side of a page's `Channel`: the page creates one, passes it as an
// argument, and the host posts messages to it for as long as it likes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace qantel::bridge {

class Channel {
 public:
  virtual ~Channel() = default;
  // Queues a message for the page's `onmessage`. Safe from any thread;
  // messages arrive in the order they were posted. A page that has gone
  // away drops them.
  virtual void Post(nlohmann::json message) = 0;
};

// Builds the host side of a channel from the id the page sent.
using ChannelOpener = std::function<std::shared_ptr<Channel>(const std::string& id)>;

}  // namespace qantel::bridge
