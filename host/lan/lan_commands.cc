#include "lan/lan_commands.h"

#include "bridge/args.h"
#include "lan/lan_service.h"
#include "platform/folders.h"

namespace qantel::lan {
namespace {

using bridge::HostState;
using bridge::Param;
using bridge::Reply;
using bridge::Request;
using bridge::Respond;

Reply LanStart(Request& request, Lan& lan) {
  auto channel = bridge::ChannelArg(request, "onRequest");
  if (!channel) return Reply::Fail(channel.error());
  auto folder = platform::DataFolder();
  if (!folder) return Reply::Fail(folder.error());
  auto info = lan.Start(*folder, std::move(*channel));
  if (!info) return Reply::Fail(info.error());
  return Reply::Json(info->ToJson());
}

Reply LanReply(Request& request, Lan& lan) {
  auto id = bridge::IntegerArg(request, "id");
  if (!id) return Reply::Fail(id.error());
  if (*id < 0) return Reply::Fail(bridge::InvalidArgs("id", "lan_reply", "expected an unsigned integer"));
  auto status = bridge::IntegerArg(request, "status");
  if (!status) return Reply::Fail(status.error());
  if (*status < 0 || *status > 65535) {
    return Reply::Fail(bridge::InvalidArgs("status", "lan_reply", "expected an unsigned 16-bit integer"));
  }
  auto body = bridge::StringArg(request, "body");
  if (!body) return Reply::Fail(body.error());
  auto replied = lan.Reply(static_cast<std::uint64_t>(*id), static_cast<int>(*status), std::move(*body));
  if (!replied) return Reply::Fail(replied.error());
  return Reply::Json(nullptr);
}

template <typename Body>
bridge::Command WithLan(Body body) {
  return [body](Request& request, HostState& state, Respond respond) {
    if (!state.lan) return respond(Reply::Fail("invalid"));
    respond(body(request, *state.lan));
  };
}

}  // namespace

void RegisterLanCommands(bridge::CommandTable& table) {
  table.Add("lan_start", {{"onRequest", Param::Type::kChannel}}, WithLan(LanStart));
  table.Add("lan_stop", WithLan([](Request&, Lan& lan) {
              lan.Stop();
              return Reply::Json(nullptr);
            }));
  table.Add("lan_reply",
            {{"id", Param::Type::kInteger},
             {"status", Param::Type::kInteger},
             {"body", Param::Type::kString}},
            WithLan(LanReply));
}

}  // namespace qantel::lan
