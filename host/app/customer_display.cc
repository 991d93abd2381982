#include "app/customer_display.h"

#include <memory>
#include <utility>

#include "bridge/args.h"

namespace qantel::app {
namespace {

constexpr char kTitle[] = "Qantel POS display";
constexpr char kPageUri[] = "qantel://app/display.html";
constexpr char kBackground[] = "#061519";
constexpr char kInvalid[] = "invalid";

// The display's page goes nowhere else, and opens nothing.
gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (g_strcmp0(uri, kPageUri) == 0) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

std::string MonitorName(GdkMonitor* monitor) {
  std::string name;
  for (const char* part : {gdk_monitor_get_manufacturer(monitor), gdk_monitor_get_model(monitor),
                           gdk_monitor_get_connector(monitor)}) {
    if (part == nullptr || *part == '\0' || name.find(part) != std::string::npos) continue;
    if (!name.empty()) name += ' ';
    name += part;
  }
  return name;
}

GdkMonitor* MonitorAt(std::int64_t index) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || index < 0) return nullptr;
  GListModel* monitors = gdk_display_get_monitors(display);
  if (index >= g_list_model_get_n_items(monitors)) return nullptr;
  return GDK_MONITOR(g_list_model_get_item(monitors, static_cast<guint>(index)));
}

}  // namespace

CustomerDisplay::~CustomerDisplay() { Close(); }

nlohmann::json CustomerDisplay::Monitors() {
  nlohmann::json list = nlohmann::json::array();
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return list;
  GListModel* monitors = gdk_display_get_monitors(display);
  for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
    auto* monitor = GDK_MONITOR(g_list_model_get_item(monitors, i));
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    list.push_back({{"index", i}, {"name", MonitorName(monitor)}, {"width", area.width}, {"height", area.height}});
    g_object_unref(monitor);
  }
  return list;
}

Status CustomerDisplay::Open(std::int64_t index) {
  GdkMonitor* monitor = MonitorAt(index);
  if (monitor == nullptr) return Error{kInvalid};
  // Whatever window has the keyboard now keeps it: the cashier scans there.
  GtkApplication* app = GTK_APPLICATION(g_application_get_default());
  GtkWindow* till = app ? gtk_application_get_active_window(app) : nullptr;
  if (window_ == nullptr) {
    // Not an application window: the app ends when the main window closes.
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window_, kTitle);
    gtk_window_set_decorated(window_, FALSE);
    g_object_weak_ref(G_OBJECT(window_), OnDestroyed, this);

    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, "settings", settings, nullptr));
    g_object_unref(session);
    g_object_unref(settings);
    GdkRGBA background;
    gdk_rgba_parse(&background, kBackground);
    webkit_web_view_set_background_color(view_, &background);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
    g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnWebProcessGone), this);
    gtk_window_set_child(window_, GTK_WIDGET(view_));
    loaded_ = false;
    webkit_web_view_load_uri(view_, kPageUri);
  }
  gtk_window_fullscreen_on_monitor(window_, monitor);
  g_object_unref(monitor);
  gtk_window_present(window_);
  if (till != nullptr && till != window_) gtk_window_present(till);
  return Ok{};
}

void CustomerDisplay::Close() {
  if (window_ == nullptr) return;
  GtkWindow* window = window_;
  g_object_weak_unref(G_OBJECT(window), OnDestroyed, this);
  window_ = nullptr;
  view_ = nullptr;
  loaded_ = false;
  gtk_window_destroy(window);
}

void CustomerDisplay::OnDestroyed(gpointer self, GObject*) {
  // Closed from outside (the window manager): the next open makes a new one.
  auto* display = static_cast<CustomerDisplay*>(self);
  display->window_ = nullptr;
  display->view_ = nullptr;
  display->loaded_ = false;
}

void CustomerDisplay::Show(const nlohmann::json& view) {
  last_view_ = view.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  Deliver();
}

void CustomerDisplay::Deliver() {
  if (view_ == nullptr || !loaded_ || last_view_.empty()) return;
  // The view travels as a JSON text inside a string literal, never as code.
  // A page whose script has not run yet finds it waiting when it starts.
  std::string script = "(window.qantelDisplay || ((v) => { window.qantelDisplayWaiting = v; }))(" +
                       nlohmann::json(last_view_).dump() + ")";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void CustomerDisplay::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* display = static_cast<CustomerDisplay*>(self);
  display->loaded_ = true;
  display->Deliver();
}

gboolean CustomerDisplay::OnWebProcessGone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
  static_cast<CustomerDisplay*>(self)->loaded_ = false;
  webkit_web_view_load_uri(view, kPageUri);
  return TRUE;
}

void CustomerDisplay::ReadText(std::function<void(std::string)> done) {
  if (view_ == nullptr || !loaded_) {
    done("");
    return;
  }
  auto* callback = new std::function<void(std::string)>(std::move(done));
  webkit_web_view_evaluate_javascript(
      view_, "document.body ? document.body.innerText : ''", -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(std::string)>> finish(static_cast<std::function<void(std::string)>*>(data));
        std::string text;
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
          if (jsc_value_is_string(value)) {
            char* chars = jsc_value_to_string(value);
            text = chars;
            g_free(chars);
          }
          g_object_unref(value);
        }
        (*finish)(std::move(text));
      },
      callback);
}

Status StartCustomerDisplayModule(bridge::ModuleHost& host) {
  CustomerDisplay& display = host.Keep(std::make_unique<CustomerDisplay>());
  bridge::CommandTable& table = host.commands();
  using bridge::Param;
  using bridge::Reply;
  table.Add("displays", [](bridge::Request&, bridge::Respond respond) {
    respond(Reply::Json(CustomerDisplay::Monitors()));
  });
  table.Add("customer_display_open", {{"monitor", Param::Type::kInteger}},
            [&display](bridge::Request& request, bridge::Respond respond) {
              Status opened = display.Open(*bridge::IntegerArg(request, "monitor"));
              respond(opened ? Reply::Json(nullptr) : Reply::Fail(opened.error()));
            });
  table.Add("customer_display_close", [&display](bridge::Request&, bridge::Respond respond) {
    display.Close();
    respond(Reply::Json(nullptr));
  });
  table.Add("customer_display_show", [&display](bridge::Request& request, bridge::Respond respond) {
    const nlohmann::json& args = request.args;
    auto view = args.is_object() ? args.find("view") : args.end();
    if (!args.is_object() || view == args.end() || !view->is_object()) {
      respond(Reply::Fail(kInvalid));
      return;
    }
    display.Show(*view);
    respond(Reply::Json(nullptr));
  });
  return Ok{};
}

}  // namespace qantel::app
