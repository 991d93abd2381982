#include "app/testing/test_commands.h"

#include <cstdio>
#include <thread>

#include "bridge/args.h"

namespace qantel::app::testing {

using bridge::HostState;
using bridge::Param;
using bridge::Reply;
using bridge::Request;
using bridge::Respond;

void AddTestCommands(bridge::CommandTable& table) {
  // Raw body back as bytes; JSON arguments back with the x- headers.
  table.Add("test_echo", [](Request& request, HostState&, Respond respond) {
    if (request.raw_body) return respond(Reply::Bytes(std::move(*request.raw_body)));
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : request.headers) {
      if (name.starts_with("x-")) headers[name] = value;
    }
    respond(Reply::Json({{"args", request.args}, {"headers", headers}}));
  });

  table.Add("test_fail", {{"text", Param::Type::kString}},
            [](Request& request, HostState&, Respond respond) {
              respond(Reply::Fail(*bridge::StringArg(request, "text")));
            });

  table.Add("test_args", {{"name", Param::Type::kString}, {"count", Param::Type::kInteger}},
            [](Request& request, HostState&, Respond respond) {
              respond(Reply::Json({{"name", *bridge::StringArg(request, "name")},
                                   {"count", *bridge::IntegerArg(request, "count")}}));
            });

  // Answers at once, then posts {"n": 0..count-1}: the first half from the
  // main thread, the rest from a worker thread.
  table.Add("test_channel", {{"channel", Param::Type::kChannel}, {"count", Param::Type::kInteger}},
            [](Request& request, HostState&, Respond respond) {
              auto channel = *bridge::ChannelArg(request, "channel");
              std::int64_t count = *bridge::IntegerArg(request, "count");
              respond(Reply::Json(nullptr));
              std::int64_t half = count / 2;
              for (std::int64_t i = 0; i < half; ++i) channel->Post({{"n", i}});
              std::thread([channel, half, count] {
                for (std::int64_t i = half; i < count; ++i) channel->Post({{"n", i}});
              }).detach();
            });

  // One line on stdout for the test that launched us.
  table.Add("test_report", [](Request& request, HostState&, Respond respond) {
    std::string line = "QANTEL_TEST_REPORT " +
                       request.args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    respond(Reply::Json(nullptr));
  });
}

}  // namespace qantel::app::testing
