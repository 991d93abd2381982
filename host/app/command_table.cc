#include "app/command_table.h"

#include "devices/downloads.h"
#include "lan/lan_commands.h"
#include "store/store_commands.h"

#ifdef QANTEL_TEST_BUILD
#include "app/testing/test_commands.h"
#endif

namespace qantel::app {

bridge::CommandTable BuildCommandTable() {
  bridge::CommandTable table;
  // Each module adds its commands here:
  store::RegisterStoreCommands(table);
  //   devices: printers, print_to
  devices::RegisterDownloadCommands(table);
  lan::RegisterLanCommands(table);
#ifdef QANTEL_TEST_BUILD
  testing::AddTestCommands(table);
#endif
  return table;
}

}  // namespace qantel::app
