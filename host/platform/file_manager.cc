#include "platform/file_manager.h"

#include <gio/gio.h>

#include <string>

namespace qantel::platform {
namespace {

// A bus that never answers must not leave the request hanging.
constexpr int kCallTimeoutMs = 5000;

struct Pending {
  std::string file_uri;
  std::string folder_uri;
};

void OpenFolder(Pending* pending) {
  g_app_info_launch_default_for_uri_async(pending->folder_uri.c_str(), nullptr,
                                          nullptr, nullptr, nullptr);
  delete pending;
}

void OnShown(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) {
    g_variant_unref(reply);
    delete pending;
    return;
  }
  g_error_free(error);
  OpenFolder(pending);
}

void OnBus(GObject*, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) {
    g_error_free(error);
    OpenFolder(pending);
    return;
  }
  const char* uris[] = {pending->file_uri.c_str(), nullptr};
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems",
      g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, nullptr, OnShown, pending);
  g_object_unref(bus);
}

std::string UriOf(const std::filesystem::path& path) {
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri ? uri : "";
  g_free(uri);
  return text;
}

}  // namespace

void ShowInFileManager(const std::filesystem::path& file) {
  auto* pending = new Pending{UriOf(file), UriOf(file.parent_path())};
  if (pending->file_uri.empty()) {
    delete pending;
    return;
  }
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, OnBus, pending);
}

}  // namespace qantel::platform
