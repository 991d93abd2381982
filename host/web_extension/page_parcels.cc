// Runs inside the main window's web process. A large raw answer of the
// command bridge reaches the page as a parcel: the host writes the bytes to
// a memory file and sends its descriptor in a WebKit user message; this
// reads the file once into a new ArrayBuffer of the page and hands it to the
// bridge script (hostBridge.__parcel). WebKit's URL-scheme path, the other
// way, moves a response in 8 KiB messages, one per turn of the host's main
// loop: about 100 MB/s.
//
// An ArrayBuffer over the mapped file itself would save the read, but the
// web process refuses array buffers outside its own cage.
#include <unistd.h>
#include <webkit/webkit-web-process-extension.h>

#include <cerrno>
#include <cstdint>

namespace {

constexpr char kParcelMessage[] = "qantel-parcel";
constexpr char kAppPrefix[] = "qantel://app/";
constexpr char kReadyFlag[] = "__qantelParcels";
constexpr char kFrameKey[] = "qantel-main-frame";

bool IsAppFrame(WebKitFrame* frame) {
  return frame && webkit_frame_is_main_frame(frame) && g_str_has_prefix(webkit_frame_get_uri(frame), kAppPrefix);
}

// A new document in the page's main frame: remember the frame and tell the
// bridge script that it may ask for parcels.
void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  g_object_set_data_full(G_OBJECT(page), kFrameKey, g_object_ref(frame), g_object_unref);
  if (!IsAppFrame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context(frame);
  JSCValue* global = jsc_context_get_global_object(context);
  JSCValue* yes = jsc_value_new_boolean(context, TRUE);
  jsc_value_object_define_property_data(global, kReadyFlag, JSC_VALUE_PROPERTY_CONFIGURABLE, yes);
  g_object_unref(yes);
  g_object_unref(global);
  g_object_unref(context);
}

// A new ArrayBuffer of `size` bytes in the page, filled from `fd`; null on any failure.
JSCValue* ReadIntoPage(JSCContext* context, int fd, std::uint64_t size) {
  JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
  JSCValue* length = jsc_value_new_number(context, static_cast<double>(size));
  JSCValue* buffer = jsc_value_constructor_call(constructor, JSC_TYPE_VALUE, length, G_TYPE_NONE);
  g_object_unref(length);
  g_object_unref(constructor);
  if (jsc_context_get_exception(context)) jsc_context_clear_exception(context);
  if (!buffer || !jsc_value_is_array_buffer(buffer)) {
    if (buffer) g_object_unref(buffer);
    return nullptr;
  }
  gsize capacity = 0;
  auto* data = static_cast<std::uint8_t*>(jsc_value_array_buffer_get_data(buffer, &capacity));
  std::uint64_t filled = 0;
  while (data && capacity == size && filled < size) {
    ssize_t n = pread(fd, data + filled, size - filled, static_cast<off_t>(filled));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<std::uint64_t>(n);
  }
  if (filled != size) {
    g_object_unref(buffer);
    return nullptr;
  }
  return buffer;
}

gboolean OnUserMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kParcelMessage) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  auto* frame = static_cast<WebKitFrame*>(g_object_get_data(G_OBJECT(page), kFrameKey));
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(st)")) || !fds ||
      g_unix_fd_list_get_length(fds) != 1 || !IsAppFrame(frame)) {
    return TRUE;
  }
  const char* id = nullptr;
  guint64 size = 0;
  g_variant_get(params, "(&st)", &id, &size);
  int fd = g_unix_fd_list_get(fds, 0, nullptr);
  JSCContext* context = webkit_frame_get_js_context(frame);
  JSCValue* buffer = fd >= 0 ? ReadIntoPage(context, fd, size) : nullptr;
  if (fd >= 0) close(fd);
  // The bridge takes the parcel, or null when it could not be read.
  JSCValue* bridge = jsc_context_get_value(context, "hostBridge");
  if (bridge && jsc_value_object_has_property(bridge, "__parcel")) {
    JSCValue* key = jsc_value_new_string(context, id);
    JSCValue* value = buffer ? g_object_ref(buffer) : jsc_value_new_null(context);
    JSCValue* result = jsc_value_object_invoke_method(bridge, "__parcel", JSC_TYPE_VALUE, key, JSC_TYPE_VALUE, value,
                                                      G_TYPE_NONE);
    if (result) g_object_unref(result);
    g_object_unref(value);
    g_object_unref(key);
  }
  if (jsc_context_get_exception(context)) jsc_context_clear_exception(context);
  if (bridge) g_object_unref(bridge);
  if (buffer) g_object_unref(buffer);
  g_object_unref(context);
  return TRUE;
}

void OnPageCreated(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(OnUserMessage), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(OnWindowObjectCleared),
                   nullptr);
}
