// The host's modules in start-up order.
#pragma once

#include <span>

#include "bridge/module.h"

namespace qantel::app {

std::span<const bridge::ModuleStart> HostModules();

}  // namespace qantel::app
