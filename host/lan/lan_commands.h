// lan_start, lan_stop and lan_reply in the bridge's command table.
#pragma once

#include <span>

#include "assets/asset_table.h"
#include "bridge/command.h"
#include "bridge/module.h"
#include "lan/lan_service.h"

namespace qantel::lan {

// The commands, bound to lan (which must outlive the table). lan_start
// serves from data_folder.
void RegisterLanCommands(bridge::CommandTable& table, Lan& lan,
                         std::filesystem::path data_folder);

// The module's start-up step: the LAN service, stopped, serving assets.
Status StartLanModule(bridge::ModuleHost& host, std::span<const assets::AssetEntry> assets);

}  // namespace qantel::lan
