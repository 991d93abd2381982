// The printing commands: `printers` and `print_to`.
#pragma once

#include "bridge/command.h"
#include "devices/page_printer.h"

namespace qantel::devices {

// `printer` must outlive the table's use.
void RegisterPrintCommands(bridge::CommandTable& table, PagePrinter& printer);

}  // namespace qantel::devices
