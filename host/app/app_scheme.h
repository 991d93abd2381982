// The "qantel" URL scheme of the main window: qantel://app/__ipc/<command>
// carries bridge calls to the dispatcher, every other path is answered from
// the embedded asset table.
#pragma once

#include <webkit/webkit.h>

#include "bridge/command.h"

namespace qantel::app {

class AppScheme {
 public:
  explicit AppScheme(const bridge::CommandTable& table) : table_(table) {}
  AppScheme(const AppScheme&) = delete;
  AppScheme& operator=(const AppScheme&) = delete;

  // Registers the scheme (secure, CORS-enabled) on the web context; call
  // once before any web view loads.
  void Register(WebKitWebContext* context);
  // Only this web view's page may call commands.
  void SetMainView(WebKitWebView* view) { main_view_ = view; }

 private:
  static void OnRequest(WebKitURISchemeRequest* request, gpointer self);
  void ServeAsset(WebKitURISchemeRequest* request);
  void StartCall(WebKitURISchemeRequest* request, std::string command);

  const bridge::CommandTable& table_;
  WebKitWebView* main_view_ = nullptr;
};

}  // namespace qantel::app
