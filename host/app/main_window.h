// The main window: one web view on the app's start page.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <filesystem>

namespace qantel::app {

class AppScheme;

struct MainWindow {
  GtkWindow* window;
  WebKitWebView* view;
};

// Builds and shows the window (maximised) and loads qantel://app/. The web
// view keeps its local storage and IndexedDB in "EBWebView" under the data
// folder.
MainWindow OpenMainWindow(GtkApplication* app, AppScheme& scheme,
                          const std::filesystem::path& data_folder);

// Brings the window back: un-minimised, on top, focused.
void PresentMainWindow(GtkWindow* window);

}  // namespace qantel::app
