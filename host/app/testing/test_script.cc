#include "app/testing/test_script.h"

#include <cstdio>
#include <cstdlib>

namespace qantel::app::testing {

void AddTestScript(WebKitUserContentManager* content) {
  const char* path = std::getenv("QANTEL_TEST_SCRIPT");
  if (!path || !*path) return;
  gchar* source = nullptr;
  GError* error = nullptr;
  if (!g_file_get_contents(path, &source, nullptr, &error)) {
    std::fprintf(stderr, "qantel-testhost: cannot read %s: %s\n", path, error->message);
    g_error_free(error);
    return;
  }
  const char* const allow[] = {"qantel://app/*", nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_free(source);
}

void AdjustSettings(WebKitSettings* settings) {
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
}

}  // namespace qantel::app::testing
