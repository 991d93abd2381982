#include "app/start_failure_dialog.h"

#include "app/start_failure_text.h"

namespace qantel::app {
namespace {

// The host has no language setting of its own: both languages, Arabic first.
constexpr const char* kHeading = "تعذّر تشغيل قانتل\nQantel could not start";
constexpr const char* kTitle = "Qantel";

void OnResponse(GtkDialog* dialog, int, gpointer) {
  gtk_window_destroy(GTK_WINDOW(dialog));
}

}  // namespace

void ShowStartFailure(GtkApplication* application, const std::string& error) {
  if (gdk_display_get_default() == nullptr) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", kHeading);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", StartFailureText(error).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kTitle);
  // Wide enough that the texts wrap as sentences, not word by word.
  gtk_window_set_default_size(GTK_WINDOW(dialog), 520, -1);
  // Owned by the application, so the process lives until it is closed.
  gtk_window_set_application(GTK_WINDOW(dialog), application);
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace qantel::app
