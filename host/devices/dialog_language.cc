#include "devices/dialog_language.h"

#include "bridge/args.h"
#include "platform/ui_language.h"

namespace qantel::devices {

void RegisterDialogLanguageCommands(bridge::CommandTable& table) {
  table.Add("set_language", {{"lang", bridge::Param::Type::kString}},
            [](bridge::Request& request, bridge::Respond respond) {
              auto lang = bridge::StringArg(request, "lang");
              if (!lang || !platform::SetInterfaceLanguage(*lang)) {
                respond(bridge::Reply::Fail("invalid input"));
                return;
              }
              respond(bridge::Reply::Json(nullptr));
            });
}

Status StartDialogLanguageModule(bridge::ModuleHost& host) {
  RegisterDialogLanguageCommands(host.commands());
  return Ok{};
}

}  // namespace qantel::devices
