#include "app/file_chooser.h"

#include <string>
#include <vector>

#include "platform/ui_language.h"

namespace qantel::app {
namespace {

const char* Title(bool multiple) {
  const bool arabic = platform::InterfaceLanguage() == "ar";
  if (multiple) return arabic ? "اختر ملفات" : "Select Files";
  return arabic ? "اختر ملفاً" : "Select File";
}

std::vector<std::string> ChosenPaths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GListModel* files = gtk_file_chooser_get_files(chooser);
  for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
    auto* file = G_FILE(g_list_model_get_item(files, i));
    if (char* path = g_file_get_path(file)) {
      paths.emplace_back(path);
      g_free(path);
    }
    g_object_unref(file);
  }
  g_object_unref(files);
  return paths;
}

void OnResponse(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* request = WEBKIT_FILE_CHOOSER_REQUEST(data);
  std::vector<std::string> paths;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (response == GTK_RESPONSE_ACCEPT) paths = ChosenPaths(GTK_FILE_CHOOSER(dialog));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (paths.empty()) {
    webkit_file_chooser_request_cancel(request);
  } else {
    std::vector<const char*> list;
    for (const auto& path : paths) list.push_back(path.c_str());
    list.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, list.data());
  }
  g_object_unref(request);
  g_object_unref(dialog);
}

gboolean OnRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view));
  GtkWindow* parent = GTK_IS_WINDOW(root) ? GTK_WINDOW(root) : nullptr;
  const bool multiple = webkit_file_chooser_request_get_select_multiple(request);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // GtkFileDialog is newer than Debian 12's GTK 4.8
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(Title(multiple), parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (GtkFileFilter* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_chooser_set_filter(chooser, filter);
  }
  const char* const* selected = webkit_file_chooser_request_get_selected_files(request);
  if (selected != nullptr && selected[0] != nullptr) {
    GFile* file = g_file_new_for_path(selected[0]);
    gtk_file_chooser_set_file(chooser, file, nullptr);
    g_object_unref(file);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), g_object_ref(request));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  G_GNUC_END_IGNORE_DEPRECATIONS
  return TRUE;
}

}  // namespace

void ChooseFilesForPage(WebKitWebView* view) {
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(OnRunFileChooser), nullptr);
}

}  // namespace qantel::app
