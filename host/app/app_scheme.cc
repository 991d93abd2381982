#include "app/app_scheme.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/page_parcel.h"
#include "app/web_view_channel.h"
#include "assets/asset_table.h"
#include "bridge/dispatcher.h"
#include "bridge/wire.h"
#include "platform/main_thread.h"

#ifdef QANTEL_TEST_BUILD
#include "app/testing/test_commands.h"
#endif

namespace qantel::app {
namespace {

constexpr char kScheme[] = "qantel";

// GBytes that own a vector's buffer without copying it.
GBytes* BytesOf(std::vector<std::uint8_t> data) {
  auto* owned = new std::vector<std::uint8_t>(std::move(data));
  return g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
}

void Finish(WebKitURISchemeRequest* request, int status, std::string_view content_type,
            std::vector<std::uint8_t> body) {
  gint64 length = static_cast<gint64>(body.size());
  GBytes* bytes = BytesOf(std::move(body));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // fetch() reads the type from the headers, not from the setter above.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void Finish(WebKitURISchemeRequest* request, bridge::WireReply reply) {
  Finish(request, reply.status, reply.content_type, std::move(reply.body));
}

std::map<std::string, std::string> HeadersOf(WebKitURISchemeRequest* request) {
  std::map<std::string, std::string> out;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (!headers) return out;
  soup_message_headers_foreach(
      headers,
      [](const char* name, const char* value, gpointer data) {
        gchar* lower = g_ascii_strdown(name, -1);
        (*static_cast<std::map<std::string, std::string>*>(data))[lower] = value;
        g_free(lower);
      },
      &out);
  return out;
}

// One bridge call in flight: reads the body in chunks on the main loop,
// then dispatches, and answers on the main loop whichever thread responds.
// Lives on the main thread only.
struct Call {
  WebKitURISchemeRequest* request;  // owned reference
  GInputStream* body_stream = nullptr;  // owned reference, may be null
  std::string command;
  std::map<std::string, std::string> headers;
  std::vector<std::uint8_t> body;
  const bridge::CommandTable* table;
  std::shared_ptr<GWeakRef> view;  // the calling web view, for Channel arguments
  bool body_over_limit = false;  // the rest of the body is left unread
  bool takes_parcels = false;  // the page can take a large answer as a parcel

  ~Call() {
    if (body_stream) g_object_unref(body_stream);
    g_object_unref(request);
  }
};

void Dispatch(std::unique_ptr<Call> call);

void ReadMore(std::unique_ptr<Call> call) {
  Call* raw = call.release();
  g_input_stream_read_bytes_async(
      raw->body_stream, bridge::kBodyChunkSize, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GError* error = nullptr;
        GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        if (!chunk) {
          Finish(call->request, bridge::EncodeFailure(400, "invalid"));
          g_error_free(error);
          return;
        }
        gsize size = 0;
        auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk, &size));
        if (size == 0) {
          g_bytes_unref(chunk);
          Dispatch(std::move(call));
          return;
        }
        if (call->body.size() + size > bridge::kMaxBodySize) {
          g_bytes_unref(chunk);
          std::vector<std::uint8_t>().swap(call->body);
          call->body_over_limit = true;
          Dispatch(std::move(call));
          return;
        }
        call->body.insert(call->body.end(), bytes, bytes + size);
        g_bytes_unref(chunk);
        ReadMore(std::move(call));
      },
      raw);
}

void Dispatch(std::unique_ptr<Call> call) {
  auto request = bridge::DecodeCall(std::move(call->command), std::move(call->headers),
                                    std::move(call->body), call->body_over_limit);
  if (!request) {
    Finish(call->request, bridge::EncodeFailure(400, request.error()));
    return;
  }
  request->open_channel = [view = call->view](const std::string& id) -> std::shared_ptr<bridge::Channel> {
    return WebViewChannel::Open(view, id);
  };
  // A command may answer, and drop its answer, on any thread; the scheme
  // request is finished and given back on the main thread all the same.
  auto pending = platform::MainThreadRef<WebKitURISchemeRequest>::Adopt(
      WEBKIT_URI_SCHEME_REQUEST(g_object_ref(call->request)));
  bridge::Respond respond = [pending, parcels = call->takes_parcels](bridge::Reply reply) {
    auto wire = std::make_shared<bridge::WireReply>(bridge::EncodeReply(std::move(reply)));
    platform::RunOnMainThread([pending, wire, parcels] {
      WebKitURISchemeRequest* request = pending.get();
      if (parcels) {
        if (auto note = SendAsParcel(webkit_uri_scheme_request_get_web_view(request), *wire)) {
          wire->body = {};  // the parcel holds its own copy
          Finish(request, std::move(*note));
          return;
        }
      }
      Finish(request, std::move(*wire));
    });
  };
  bridge::Dispatch(*call->table, std::move(*request), std::move(respond));
}

}  // namespace

void AppScheme::Register(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kScheme, &AppScheme::OnRequest, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

void AppScheme::OnRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<AppScheme*>(data);
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  bool app_host = uri && g_strcmp0(g_uri_get_host(uri), "app") == 0;
  std::string path = uri ? g_uri_get_path(uri) : "";
  if (uri) g_uri_unref(uri);
  if (!app_host) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown origin");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  if (auto command = bridge::CommandOfPath(path)) {
    self->StartCall(request, std::move(*command));
  } else {
    self->ServeAsset(request);
  }
}

void AppScheme::ServeAsset(WebKitURISchemeRequest* request) {
  std::string target = webkit_uri_scheme_request_get_path(request);
  auto asset = assets::LookUpAsset(assets::EmbeddedAssets(), target);
  if (!asset) {
    std::fprintf(stderr, "qantel: asset table damaged for %s\n", target.c_str());
    Finish(request, 500, "text/plain", {});
    return;
  }
  Finish(request, 200, asset->media_type, std::move(asset->bytes));
}

void AppScheme::StartCall(WebKitURISchemeRequest* request, std::string command) {
  auto headers = HeadersOf(request);
  if (!main_view_ || webkit_uri_scheme_request_get_web_view(request) != main_view_ ||
      !bridge::IsFromAppPage(headers) ||
      g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST") != 0) {
    Finish(request, bridge::EncodeFailure(403, "forbidden"));
    return;
  }
  auto call = std::make_unique<Call>();
  call->request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
#ifdef QANTEL_TEST_BUILD
  testing::WatchRelease(G_OBJECT(request));
#endif
  call->command = std::move(command);
  call->table = &table_;
  call->view = std::shared_ptr<GWeakRef>(new GWeakRef, [](GWeakRef* r) {
    g_weak_ref_clear(r);
    delete r;
  });
  g_weak_ref_init(call->view.get(), main_view_);
  if (auto length = headers.find("content-length"); length != headers.end()) {
    std::size_t announced = std::strtoull(length->second.c_str(), nullptr, 10);
    if (announced > bridge::kMaxBodySize) {
      call->body_over_limit = true;
    } else {
      call->body.reserve(announced + 1);
    }
  }
  if (auto parcels = headers.find(kParcelsHeader); parcels != headers.end()) {
    call->takes_parcels = parcels->second == "1";
    headers.erase(parcels);
  }
  call->headers = std::move(headers);
  if (call->body_over_limit) {
    Dispatch(std::move(call));
  } else if (GInputStream* stream = webkit_uri_scheme_request_get_http_body(request)) {
    call->body_stream = G_INPUT_STREAM(g_object_ref(stream));
    ReadMore(std::move(call));
  } else {
    Dispatch(std::move(call));
  }
}

}  // namespace qantel::app
