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
#include "lan/lan_service.h"
#include "platform/folders.h"
#include "platform/ui_language.h"
#include "store/store.h"

namespace qantel::app {
namespace {

struct App {
  GtkApplication* application = nullptr;
  std::unique_ptr<HostServices> services;
  std::unique_ptr<AppScheme> scheme;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  int exit_code = 0;
  bool stopping = false;  // a stop has begun: the page's last changes are awaited
  bool stopped = false;   // the store is closed: the window may go
};

// How long a stop waits for the page's last changes to reach the disk.
constexpr guint kStopWaitMs = 3000;

// Every change the page acknowledged is on the disk already; what a stop
// adds is the changes still on their way, and a last checkpoint.
void FinishStop(App* app) {
  if (app->stopped) return;
  app->stopped = true;
  if (app->services) {
    if (auto* store = app->services->modules.Find<store::Store>()) {
      if (auto closed = store->Close(); !closed) {
        std::fprintf(stderr, "qantel: the last checkpoint failed: %s\n", closed.error().c_str());
      }
    }
  }
  g_application_quit(G_APPLICATION(app->application));
}

void OnPageIdle(GObject* view, GAsyncResult* result, gpointer data) {
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (value) g_object_unref(value);
  FinishStop(static_cast<App*>(data));
}

gboolean OnStopWaitOver(gpointer data) {
  FinishStop(static_cast<App*>(data));
  return G_SOURCE_REMOVE;
}

// A stop (a signal, the window closed, the session ending): waits, bounded,
// until the page's journal has nothing left to send, then closes the store.
void Stop(App* app) {
  if (app->stopping) return;
  app->stopping = true;
  g_timeout_add(kStopWaitMs, OnStopWaitOver, app);
  if (!app->view) return FinishStop(app);
  webkit_web_view_call_async_javascript_function(
      app->view, "return await (globalThis.qantelJournalIdle?.() ?? null);", -1, nullptr, nullptr,
      nullptr, nullptr, OnPageIdle, app);
}

gboolean OnCloseRequest(GtkWindow*, gpointer data) {
  auto* app = static_cast<App*>(data);
  if (app->stopped) return FALSE;
  Stop(app);
  return TRUE;
}

void OnQueryEnd(GtkApplication*, gpointer data) { Stop(static_cast<App*>(data)); }

// The page's process died: LAN requests are answered busy until it is back,
// and the page is loaded again; it rebuilds itself from the files.
void OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  auto* app = static_cast<App*>(data);
  std::fprintf(stderr, "qantel: the page's process ended; loading it again\n");
  if (auto* lan = app->services->modules.Find<lan::Lan>()) lan->PageGone();
  if (!app->stopping) webkit_web_view_load_uri(view, "qantel://app/?restarted=1");
}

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
  app->view = main.view;
  g_signal_connect(main.window, "close-request", G_CALLBACK(OnCloseRequest), app);
  g_signal_connect(main.view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), app);
  if (auto* printer = app->services->modules.Find<devices::PagePrinter>()) printer->Attach(main.view);
  g_object_add_weak_pointer(G_OBJECT(app->window), reinterpret_cast<gpointer*>(&app->window));
}

// SIGTERM (log-out, shutdown), SIGHUP and SIGINT stop the app as closing
// the window does.
gboolean OnQuitSignal(gpointer data) {
  Stop(static_cast<App*>(data));
  return G_SOURCE_CONTINUE;
}

}  // namespace

int RunApplication(int argc, char** argv) {
  App app;
  // Arabic first, as the page starts; the page says its language once it runs.
  platform::PrepareInterfaceLanguage("ar");
  std::string id(platform::kAppId);
  GtkApplication* application = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  app.application = application;
  // The session manager asks before it ends the session (query-end).
  g_object_set(application, "register-session", TRUE, nullptr);
  g_signal_connect(application, "startup", G_CALLBACK(OnStartup), &app);
  g_signal_connect(application, "activate", G_CALLBACK(OnActivate), &app);
  g_signal_connect(application, "query-end", G_CALLBACK(OnQueryEnd), &app);
  g_unix_signal_add(SIGTERM, OnQuitSignal, &app);
  g_unix_signal_add(SIGHUP, OnQuitSignal, &app);
  g_unix_signal_add(SIGINT, OnQuitSignal, &app);
  // The command line is not used: a second launch only brings the window back.
  char* args[] = {argc > 0 ? argv[0] : const_cast<char*>("qantel"), nullptr};
  int status = g_application_run(G_APPLICATION(application), 1, args);
  FinishStop(&app);  // the app may also end without a stop (the last window gone)
  g_object_unref(application);
  return app.exit_code != 0 ? app.exit_code : status;
}

}  // namespace qantel::app
