// The page side of the command bridge, injected at document start.
#pragma once

#include <string_view>

namespace qantel::app {

// Defines `hostBridge` with `invoke(command, payload, options)` and
// `Channel`, and the `__deliver` hook the host calls to post to channels.
std::string_view BridgeScript();

}  // namespace qantel::app
