#include "app/application.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/app_scheme.h"
#include "app/main_window.h"
#include "app/start_failure_dialog.h"
#include "app/startup.h"
#include "devices/page_printer.h"
#include "platform/folders.h"

namespace qantel::app {
namespace {

struct App {
  std::unique_ptr<HostServices> services;
  std::unique_ptr<AppScheme> scheme;
  GtkWindow* window = nullptr;
  int exit_code = 0;
};

// Runs once, in the primary instance only, before any window.
void OnStartup(GApplication* application, gpointer data) {
  auto* app = static_cast<App*>(data);
  auto services = StartUp();
  if (!services) {
    std::fprintf(stderr, "error while running Qantel: %s\n", services.error().c_str());
    app->exit_code = 1;
    ShowStartFailure(GTK_APPLICATION(application), services.error());
    return;
  }
  app->services = std::move(*services);
  app->scheme = std::make_unique<AppScheme>(app->services->modules.commands());
  WebKitWebContext* context = webkit_web_context_get_default();
  // The web extension (large bridge answers by memory file); without it the
  // page takes every answer through the scheme, only slower.
  if (auto folder = platform::ProgramFolder()) {
    webkit_web_context_set_web_process_extensions_directory(context, (*folder / "web-extension").c_str());
  }
  app->scheme->Register(context);
}

// The first launch opens the window; a later launch in the same session
// arrives here too (from the second process) and brings the window back.
void OnActivate(GApplication* application, gpointer data) {
  auto* app = static_cast<App*>(data);
  if (app->exit_code != 0) return;
  if (app->window) {
    PresentMainWindow(app->window);
    return;
  }
  MainWindow main = OpenMainWindow(GTK_APPLICATION(application), *app->scheme,
                                   app->services->modules.data_folder());
  app->window = main.window;
  if (auto* printer = app->services->modules.Find<devices::PagePrinter>()) printer->Attach(main.view);
  g_object_add_weak_pointer(G_OBJECT(app->window), reinterpret_cast<gpointer*>(&app->window));
}

// SIGTERM (log-out, shutdown) and SIGINT end the app as closing the window
// does, so the web view finishes its own writes.
gboolean OnQuitSignal(gpointer application) {
  g_application_quit(G_APPLICATION(application));
  return G_SOURCE_CONTINUE;
}

}  // namespace

int RunApplication(int argc, char** argv) {
  App app;
  std::string id(platform::kAppId);
  GtkApplication* application = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(application, "startup", G_CALLBACK(OnStartup), &app);
  g_signal_connect(application, "activate", G_CALLBACK(OnActivate), &app);
  g_unix_signal_add(SIGTERM, OnQuitSignal, application);
  g_unix_signal_add(SIGINT, OnQuitSignal, application);
  // The command line is not used: a second launch only brings the window back.
  char* args[] = {argc > 0 ? argv[0] : const_cast<char*>("qantel"), nullptr};
  int status = g_application_run(G_APPLICATION(application), 1, args);
  g_object_unref(application);
  return app.exit_code != 0 ? app.exit_code : status;
}

}  // namespace qantel::app
