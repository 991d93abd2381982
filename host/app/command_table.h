// The one command table of the bridge.
#pragma once

#include "bridge/command.h"
#include "devices/page_printer.h"

namespace qantel::app {

// `printer` prints the main window's page for print_to.
bridge::CommandTable BuildCommandTable(devices::PagePrinter& printer);

}  // namespace qantel::app
