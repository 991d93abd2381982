// Commands that exist only in the test host, for end-to-end tests.
#pragma once

#include "bridge/command.h"

namespace qantel::app::testing {

// test_echo, test_fail, test_args, test_channel, test_report.
void AddTestCommands(bridge::CommandTable& table);

}  // namespace qantel::app::testing
