// The printing module: `printers` and `print_to`, and the page printer they
// print the main window with.
#pragma once

#include "bridge/module.h"
#include "devices/page_printer.h"

namespace qantel::devices {

// `printer` must outlive the table's use.
void RegisterPrintCommands(bridge::CommandTable& table, PagePrinter& printer);

// The module's start-up step: keeps the PagePrinter (the window attaches its
// web view once it is open) and adds the commands.
Status StartPrintModule(bridge::ModuleHost& host);

}  // namespace qantel::devices
