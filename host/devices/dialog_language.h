// set_language: the page's language for GTK's own dialogs that it opens (the
// file chooser behind a file field, the print dialog).
#pragma once

#include "bridge/module.h"

namespace qantel::devices {

void RegisterDialogLanguageCommands(bridge::CommandTable& table);

// The module's start-up step: adds set_language {"lang": "ar" | "en"}.
Status StartDialogLanguageModule(bridge::ModuleHost& host);

}  // namespace qantel::devices
