#include "app/command_table.h"

#include "devices/downloads.h"
#include "devices/print_commands.h"
#include "store/store_commands.h"

#ifdef QANTEL_TEST_BUILD
#include "app/testing/test_commands.h"
#endif

namespace qantel::app {

bridge::CommandTable BuildCommandTable(devices::PagePrinter& printer) {
  bridge::CommandTable table;
  // Each module adds its commands here:
  store::RegisterStoreCommands(table);
  devices::RegisterPrintCommands(table, printer);
  devices::RegisterDownloadCommands(table);
  //   lan:     lan_start, lan_stop, lan_reply
#ifdef QANTEL_TEST_BUILD
  testing::AddTestCommands(table);
#endif
  return table;
}

}  // namespace qantel::app
