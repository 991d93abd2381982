#include "platform/main_thread.h"

#include <glib.h>

namespace qantel::platform {

bool OnMainThread() { return g_main_context_is_owner(g_main_context_default()); }

void RunOnMainThread(std::function<void()> job) {
  if (OnMainThread()) {
    job();
    return;
  }
  // An idle source on the default context, never g_main_context_invoke:
  // that may run the job on this thread when the main loop is between
  // iterations.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(job)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

void UnrefOnMainThread(gpointer object) {
  if (!object) return;
  if (OnMainThread()) {
    g_object_unref(object);
    return;
  }
  RunOnMainThread([object] { g_object_unref(object); });
}

}  // namespace qantel::platform
