#include "app/main_window.h"

#include <string>

#include "app/app_scheme.h"
#include "app/bridge_script.h"
#include "app/file_chooser.h"
#include "platform/render_node.h"

#ifdef QANTEL_TEST_BUILD
#include "app/testing/test_script.h"
#endif

namespace qantel::app {
namespace {

constexpr char kTitle[] = "Qantel POS";
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 680;
constexpr char kStartUri[] = "qantel://app/";
constexpr char kBackground[] = "#061519";
constexpr char kProfileFolder[] = "EBWebView";

// The app's own pages, and the empty documents of frames it may create.
bool IsAppUri(const char* uri) {
  return g_str_has_prefix(uri, "qantel://app/") || g_strcmp0(uri, "about:blank") == 0 ||
         g_strcmp0(uri, "about:srcdoc") == 0;
}

void OpenOutside(GtkWindow* window, const char* uri) {
  gtk_show_uri(window, uri, GDK_CURRENT_TIME);
}

// The window shows only the app. Web links (a WhatsApp chat, say) open in
// the desktop's browser; anything else (a file dropped on the page that the
// page did not take, say) goes nowhere.
gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer window) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && IsAppUri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://")) {
    if (webkit_navigation_action_is_user_gesture(action)) OpenOutside(GTK_WINDOW(window), uri);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

WebKitUserContentManager* BridgeContent() {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const char* const allow[] = {"qantel://app/*", nullptr};
  std::string bridge(BridgeScript());
  WebKitUserScript* script =
      webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
#ifdef QANTEL_TEST_BUILD
  testing::AddTestScript(content);
#endif
  return content;
}

}  // namespace

MainWindow OpenMainWindow(GtkApplication* app, AppScheme& scheme,
                          const std::filesystem::path& data_folder) {
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), kTitle);
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_widget_add_css_class(window, "qantel-main");

  GtkCssProvider* css = gtk_css_provider_new();
  std::string rule = std::string("window.qantel-main { background-color: ") + kBackground + "; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1);
  gtk_style_context_add_provider_for_display(gtk_widget_get_display(window), GTK_STYLE_PROVIDER(css),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  std::filesystem::path profile = data_folder / kProfileFolder;
  WebKitNetworkSession* session =
      webkit_network_session_new(profile.c_str(), (profile / "cache").c_str());
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Without a GPU, compositing through Mesa's software renderer leaves the
  // window seconds behind the page; drawing without it keeps up.
  if (!platform::HasGpuRenderNode()) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
#ifdef QANTEL_TEST_BUILD
  testing::AdjustSettings(settings);
#endif
  WebKitUserContentManager* content = BridgeContent();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session,
                                            "settings", settings, "user-content-manager", content,
                                            nullptr));
  g_object_unref(session);
  g_object_unref(settings);
  g_object_unref(content);

  GdkRGBA background;
  gdk_rgba_parse(&background, kBackground);
  webkit_web_view_set_background_color(view, &background);
  gtk_widget_set_size_request(GTK_WIDGET(view), kMinWidth, kMinHeight);
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), window);
  ChooseFilesForPage(view);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));

  scheme.SetMainView(view);
  webkit_web_view_load_uri(view, kStartUri);
  gtk_window_maximize(GTK_WINDOW(window));
  gtk_window_present(GTK_WINDOW(window));
  return {GTK_WINDOW(window), view};
}

void PresentMainWindow(GtkWindow* window) {
  gtk_window_unminimize(window);
  gtk_window_present(window);
}

}  // namespace qantel::app
