#include "app/command_table.h"

#ifdef QANTEL_TEST_BUILD
#include "app/testing/test_commands.h"
#endif

namespace qantel::app {

bridge::CommandTable BuildCommandTable() {
  bridge::CommandTable table;
  // Each module adds its commands here:
  //   store:   db_load, db_save, snap_save, snap_list, snap_load
  //   devices: printers, print_to, save_download
  //   lan:     lan_start, lan_stop, lan_reply
#ifdef QANTEL_TEST_BUILD
  testing::AddTestCommands(table);
#endif
  return table;
}

}  // namespace qantel::app
