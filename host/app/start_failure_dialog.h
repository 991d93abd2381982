// A start-up failure shown to the person as well as on stderr: a small
// native message dialog, before any main window.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace qantel::app {

// Shows `error` in a message dialog owned by `application`, which ends once
// the dialog is closed. Does nothing without a display.
void ShowStartFailure(GtkApplication* application, const std::string& error);

}  // namespace qantel::app
