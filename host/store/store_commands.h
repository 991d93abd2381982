// The store's bridge commands: db_load, db_save, snap_save, snap_list and
// snap_load. They check the request's shape and hand the rest to Store.
#pragma once

#include "bridge/command.h"
#include "bridge/module.h"
#include "store/store.h"

namespace qantel::store {

// The commands, bound to store (which must outlive the table).
void RegisterStoreCommands(bridge::CommandTable& table, Store& store);

// The module's start-up step: opens the store in the data folder and adds
// its commands.
Status StartStoreModule(bridge::ModuleHost& host);

}  // namespace qantel::store
