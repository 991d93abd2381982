// The one command table of the bridge.
#pragma once

#include "bridge/command.h"

namespace qantel::app {

bridge::CommandTable BuildCommandTable();

}  // namespace qantel::app
