#include "lan/lan_commands.h"

#include "bridge/args.h"
#include "lan/lan_service.h"

namespace qantel::lan {
namespace {

using bridge::Param;
using bridge::Reply;
using bridge::Request;
using bridge::Respond;

Reply LanStart(Request& request, Lan& lan, const std::filesystem::path& data_folder) {
  auto channel = bridge::ChannelArg(request, "onRequest");
  if (!channel) return Reply::Fail(channel.error());
  auto info = lan.Start(data_folder, std::move(*channel));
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

}  // namespace

void RegisterLanCommands(bridge::CommandTable& table, Lan& lan,
                         std::filesystem::path data_folder) {
  table.Add("lan_start", {{"onRequest", Param::Type::kChannel}},
            [&lan, data_folder](Request& request, Respond respond) {
              respond(LanStart(request, lan, data_folder));
            });
  table.Add("lan_stop", [&lan](Request&, Respond respond) {
    lan.Stop();
    respond(Reply::Json(nullptr));
  });
  table.Add("lan_reply",
            {{"id", Param::Type::kInteger},
             {"status", Param::Type::kInteger},
             {"body", Param::Type::kString}},
            [&lan](Request& request, Respond respond) { respond(LanReply(request, lan)); });
}

Status StartLanModule(bridge::ModuleHost& host, std::span<const assets::AssetEntry> assets) {
  Lan& lan = host.Keep(std::make_unique<Lan>(assets));
  RegisterLanCommands(host.commands(), lan, host.data_folder());
  return Ok{};
}

}  // namespace qantel::lan
