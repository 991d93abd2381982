#include "copies/folder_dialog.h"

#include <gtk/gtk.h>

namespace qantel::copies {
namespace {

using Done = std::function<void(std::optional<std::filesystem::path>)>;

void OnResponse(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* done = static_cast<Done*>(data);
  std::optional<std::filesystem::path> folder;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
      if (char* path = g_file_get_path(file)) {
        folder = std::filesystem::path(path);
        g_free(path);
      }
      g_object_unref(file);
    }
  }
  (*done)(std::move(folder));
  delete done;
  g_object_unref(dialog);
}

}  // namespace

void ChooseFolder(const std::string& title, const std::string& accept, Done done) {
  GtkApplication* app = GTK_APPLICATION(g_application_get_default());
  GtkWindow* parent = app ? gtk_application_get_active_window(app) : nullptr;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // GtkFileDialog is newer than Debian 12's GTK 4.8
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, accept.c_str(), nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), new Done(std::move(done)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace qantel::copies
