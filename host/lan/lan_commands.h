// lan_start, lan_stop and lan_reply in the bridge's command table.
#pragma once

#include "bridge/command.h"

namespace qantel::lan {

void RegisterLanCommands(bridge::CommandTable& table);

}  // namespace qantel::lan
