#include "platform/file_manager.h"

#include <gio/gio.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace qantel::platform {
namespace {

constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' direction='in'/>"
    "<arg type='s' direction='in'/></method>"
    "</interface></node>";

// A private session bus for the test, stopped by its pid afterwards.
class PrivateBus {
 public:
  PrivateBus() {
    FILE* out = popen(
        "dbus-daemon --session --fork --print-address=1 --print-pid=1 "
        "2>/dev/null",
        "r");
    if (!out) return;
    char line[512];
    if (fgets(line, sizeof line, out)) address_ = Trim(line);
    if (fgets(line, sizeof line, out)) pid_ = std::atoi(line);
    pclose(out);
  }
  ~PrivateBus() {
    if (pid_ > 0) kill(pid_, SIGTERM);
  }
  bool ok() const { return !address_.empty() && pid_ > 0; }
  const std::string& address() const { return address_; }

 private:
  static std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  std::string address_;
  pid_t pid_ = -1;
};

TEST(FileManagerTest, AsksTheFileManagerToSelectTheFile) {
  PrivateBus bus;
  if (!bus.ok()) GTEST_SKIP() << "dbus-daemon is not available";
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);

  // A stand-in file manager on the bus records what it was asked to show.
  GError* error = nullptr;
  GDBusConnection* service = g_dbus_connection_new_for_address_sync(
      bus.address().c_str(),
      static_cast<GDBusConnectionFlags>(
          G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  ASSERT_NE(service, nullptr) << error->message;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  std::vector<std::string> shown;
  GDBusInterfaceVTable vtable = {};
  vtable.method_call = [](GDBusConnection*, const char*, const char*,
                          const char*, const char*, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer data) {
    auto* shown = static_cast<std::vector<std::string>*>(data);
    GVariantIter* uris = nullptr;
    const char* startup = nullptr;
    g_variant_get(parameters, "(as&s)", &uris, &startup);
    const char* uri = nullptr;
    while (g_variant_iter_next(uris, "&s", &uri)) shown->push_back(uri);
    g_variant_iter_free(uris);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  };
  ASSERT_GT(g_dbus_connection_register_object(
                service, "/org/freedesktop/FileManager1", node->interfaces[0],
                &vtable, &shown, nullptr, &error),
            0u);
  GVariant* owned = g_dbus_connection_call_sync(
      service, "org.freedesktop.DBus", "/org/freedesktop/DBus",
      "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.FileManager1", 0u), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  ASSERT_NE(owned, nullptr) << error->message;
  g_variant_unref(owned);

  ShowInFileManager("/tmp/some folder/report (2).xlsx");
  gint64 deadline = g_get_monotonic_time() + 10 * G_TIME_SPAN_SECOND;
  while (shown.empty() && g_get_monotonic_time() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  EXPECT_EQ(shown, std::vector<std::string>{
                       "file:///tmp/some%20folder/report%20(2).xlsx"});

  g_dbus_node_info_unref(node);
  g_dbus_connection_close_sync(service, nullptr, nullptr);
  g_object_unref(service);
  // The shared session connection would end this process (SIGTERM) once the
  // private bus stops and a later test runs the main loop.
  if (GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    g_dbus_connection_set_exit_on_close(session, FALSE);
    g_object_unref(session);
  }
}

}  // namespace
}  // namespace qantel::platform
