// The customer display: a second window, full screen on a monitor the shop
// chose, that shows the customer what the till rings up. The main page
// sends what to show (`customer_display_show`); the window's own page
// (qantel://app/display.html) draws it and can call no command.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/module.h"
#include "common/result.h"

namespace qantel::app {

class CustomerDisplay {
 public:
  CustomerDisplay() = default;
  CustomerDisplay(const CustomerDisplay&) = delete;
  CustomerDisplay& operator=(const CustomerDisplay&) = delete;
  ~CustomerDisplay();

  // The monitors as GDK lists them: [{"index", "name", "width", "height"}].
  static nlohmann::json Monitors();

  // Opens the window full screen on the monitor of that index, or moves it
  // there; "invalid" for an index GDK does not list. The main window keeps
  // the keyboard. Main thread only, like everything here.
  Status Open(std::int64_t monitor);
  void Close();
  // What the page shows next; kept for a page that is still loading.
  void Show(const nlohmann::json& view);
  bool is_open() const { return window_ != nullptr; }
  bool is_loaded() const { return loaded_; }

  // The page's text as shown, for the test host; "" when closed.
  void ReadText(std::function<void(std::string)> done);

 private:
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnWebProcessGone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self);
  static void OnDestroyed(gpointer self, GObject* window);
  void Deliver();

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool loaded_ = false;
  std::string last_view_;
};

// The module's start-up step: keeps the display and adds displays,
// customer_display_open, customer_display_close and customer_display_show.
Status StartCustomerDisplayModule(bridge::ModuleHost& host);

}  // namespace qantel::app
