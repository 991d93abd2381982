#include "devices/print_commands.h"

#include <memory>
#include <thread>

#include "devices/cups_queues.h"

namespace qantel::devices {

void RegisterPrintCommands(bridge::CommandTable& table, PagePrinter& printer) {
  // CUPS may take a moment (it also browses the network), so both commands
  // ask it from a worker and answer from there; the main loop stays free.
  table.Add("printers", [](bridge::Request&, bridge::Respond respond) {
    std::thread([respond = std::move(respond)] {
      nlohmann::json names = nlohmann::json::array();
      for (auto& name : ListPrinters()) names.push_back(std::move(name));
      respond(bridge::Reply::Json(std::move(names)));
    }).detach();
  });

  table.Add("print_to", [&printer](bridge::Request& request, bridge::Respond respond) {
    auto parsed = ParsePrintRequest(request.args);
    if (!parsed) {
      respond(bridge::Reply::Fail(parsed.error()));
      return;
    }
    std::thread([&printer, job = std::move(*parsed), respond = std::move(respond)] {
      RunPrintTo(
          job, QueueStateOf,
          [&printer](const PrintRequest& r, PrintDone done) { return printer.Post(r, std::move(done)); },
          kPrintTimeout, respond);
    }).detach();
  });
}

Status StartPrintModule(bridge::ModuleHost& host) {
  PagePrinter& printer = host.Keep(std::make_unique<PagePrinter>());
  RegisterPrintCommands(host.commands(), printer);
  return Ok{};
}

}  // namespace qantel::devices
