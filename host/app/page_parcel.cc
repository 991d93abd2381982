#include "app/page_parcel.h"

#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/memory_file.h"

namespace qantel::app {
namespace {

// The web extension's message (page_parcels.cc): (id, size) and one descriptor.
constexpr char kParcelMessage[] = "qantel-parcel";
std::uint64_t last_id = 0;  // main thread only

}  // namespace

std::optional<bridge::WireReply> SendAsParcel(WebKitWebView* view, const bridge::WireReply& reply) {
  if (!view || reply.status != 200 || reply.content_type != bridge::kBytesType ||
      reply.body.size() < kParcelMinBytes) {
    return std::nullopt;
  }
  auto fd = platform::MemoryFileOf(reply.body);
  if (!fd) {
    std::fprintf(stderr, "qantel: a large answer goes the slow way: %s\n", fd.error().c_str());
    return std::nullopt;
  }
  GUnixFDList* fds = g_unix_fd_list_new();
  int index = g_unix_fd_list_append(fds, *fd, nullptr);  // keeps its own copy of the descriptor
  close(*fd);
  if (index < 0) {
    g_object_unref(fds);
    return std::nullopt;
  }
  std::string id = std::to_string(++last_id);
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      kParcelMessage, g_variant_new("(st)", id.c_str(), static_cast<guint64>(reply.body.size())), fds);
  g_object_unref(fds);
  webkit_web_view_send_message_to_page(view, message, nullptr, nullptr, nullptr);  // takes the floating message
  std::string note = nlohmann::json{{"parcel", id}, {"size", reply.body.size()}}.dump();
  return bridge::WireReply{200, kParcelType, std::vector<std::uint8_t>(note.begin(), note.end())};
}

std::uint64_t ParcelsSent() { return last_id; }

}  // namespace qantel::app
