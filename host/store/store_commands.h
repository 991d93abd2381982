// The store's bridge commands: db_load, db_save, snap_save, snap_list and
// snap_load. They check the request's shape and hand the rest to Store.
#pragma once

#include "bridge/command.h"

namespace qantel::store {

void RegisterStoreCommands(bridge::CommandTable& table);

}  // namespace qantel::store
