#include "app/command_table.h"

#include "devices/downloads.h"
#include "store/damaged_files.h"
#include "store/store_commands.h"

#ifdef QANTEL_TEST_BUILD
#include "app/testing/test_commands.h"
#endif

namespace qantel::app {

bridge::CommandTable BuildCommandTable() {
  bridge::CommandTable table;
  // Each module adds its commands here:
  store::RegisterStoreCommands(table);
  store::RegisterDamagedFileCommands(table);
  //   devices: printers, print_to
  devices::RegisterDownloadCommands(table);
  //   lan:     lan_start, lan_stop, lan_reply
#ifdef QANTEL_TEST_BUILD
  testing::AddTestCommands(table);
#endif
  return table;
}

}  // namespace qantel::app
