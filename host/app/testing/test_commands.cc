#include "app/testing/test_commands.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/page_parcel.h"
#include "app/customer_display.h"
#include "bridge/args.h"
#include "bridge/wire.h"
#include "platform/main_thread.h"
#include "store/store.h"

namespace qantel::app::testing {

using bridge::Param;
using bridge::Reply;
using bridge::Request;
using bridge::Respond;

namespace {

std::atomic<int> released_on_main{0};
std::atomic<int> released_off_main{0};

}  // namespace

void WatchRelease(GObject* scheme_request) {
  g_object_weak_ref(
      scheme_request,
      [](gpointer, GObject*) {
        ++(platform::OnMainThread() ? released_on_main : released_off_main);
      },
      nullptr);
}

// QANTEL_TEST_SEED_IMAGE names a database image that becomes the stored
// database before the window opens (large shops for benchmarks).
Status SeedDatabase(bridge::ModuleHost& host) {
  const char* path = std::getenv("QANTEL_TEST_SEED_IMAGE");
  if (path == nullptr || *path == '\0') return Ok{};
  auto* store = host.Find<store::Store>();
  if (store == nullptr) return Error{"test seed: no store"};
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return Error{std::string("test seed: cannot open ") + path};
  std::vector<std::uint8_t> image;
  std::uint8_t chunk[1 << 16];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    image.insert(image.end(), chunk, chunk + n);
  }
  std::fclose(file);
  return store->SaveDatabase(image);
}

Status StartTestModule(bridge::ModuleHost& host) {
  if (auto seeded = SeedDatabase(host); !seeded) return seeded;
  bridge::CommandTable& table = host.commands();
  // Raw body back as bytes; JSON arguments back with the x- headers.
  table.Add("test_echo", [](Request& request, Respond respond) {
    if (request.raw_body) return respond(Reply::Bytes(std::move(*request.raw_body)));
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : request.headers) {
      if (name.starts_with("x-")) headers[name] = value;
    }
    respond(Reply::Json({{"args", request.args}, {"headers", headers}}));
  });

  table.Add("test_fail", {{"text", Param::Type::kString}},
            [](Request& request, Respond respond) {
              respond(Reply::Fail(*bridge::StringArg(request, "text")));
            });

  table.Add("test_args", {{"name", Param::Type::kString}, {"count", Param::Type::kInteger}},
            [](Request& request, Respond respond) {
              respond(Reply::Json({{"name", *bridge::StringArg(request, "name")},
                                   {"count", *bridge::IntegerArg(request, "count")}}));
            });

  // Answers at once, then posts {"n": 0..count-1}: the first half from the
  // main thread, the rest from a worker thread.
  table.Add("test_channel", {{"channel", Param::Type::kChannel}, {"count", Param::Type::kInteger}},
            [](Request& request, Respond respond) {
              auto channel = *bridge::ChannelArg(request, "channel");
              std::int64_t count = *bridge::IntegerArg(request, "count");
              respond(Reply::Json(nullptr));
              std::int64_t half = count / 2;
              for (std::int64_t i = 0; i < half; ++i) channel->Post({{"n", i}});
              std::thread([channel, half, count] {
                for (std::int64_t i = half; i < count; ++i) channel->Post({{"n", i}});
              }).detach();
            });

  // Answers {"n": n} from a worker thread, which then holds on to the
  // answer for a while before dropping it, as a slow worker would.
  table.Add("test_late_answer", {{"n", Param::Type::kInteger}},
            [](Request& request, Respond respond) {
              std::int64_t n = *bridge::IntegerArg(request, "n");
              std::thread([respond = std::move(respond), n]() mutable {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                respond(Reply::Json({{"n", n}}));
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                respond = nullptr;
              }).detach();
            });

  // How many bridge calls' scheme requests were released on the main
  // thread and how many elsewhere.
  table.Add("test_releases", [](Request&, Respond respond) {
    respond(Reply::Json({{"onMain", released_on_main.load()},
                         {"offMain", released_off_main.load()}}));
  });

  // `size` bytes (a pattern), one way: what a large answer costs alone.
  table.Add("test_bytes", {{"size", Param::Type::kInteger}}, [](Request& request, Respond respond) {
    auto size = request.args["size"].get<std::int64_t>();
    if (size < 0 || size > static_cast<std::int64_t>(bridge::kMaxBodySize)) return respond(Reply::Fail("invalid"));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = static_cast<std::uint8_t>(i >> 12);
    respond(Reply::Bytes(std::move(bytes)));
  });

  // How many large answers went to the page as parcels.
  table.Add("test_parcels", [](Request&, Respond respond) { respond(Reply::Json(ParcelsSent())); });
  // The customer display's state and text as it shows now: {"open", "loaded", "text"}.
  if (auto* display = host.Find<CustomerDisplay>()) {
    table.Add("test_display_text", [display](Request&, Respond respond) {
      bool open = display->is_open();
      bool loaded = display->is_loaded();
      display->ReadText([respond = std::move(respond), open, loaded](std::string text) {
        respond(Reply::Json({{"open", open}, {"loaded", loaded}, {"text", text}}));
      });
    });
  }

  // One line on stdout for the test that launched us.
  table.Add("test_report", [](Request& request, Respond respond) {
    std::string line = "QANTEL_TEST_REPORT " +
                       request.args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    respond(Reply::Json(nullptr));
  });
  return Ok{};
}

}  // namespace qantel::app::testing
