#include "devices/cash_drawer.h"

#include <cstdio>
#include <thread>

#include "bridge/module.h"
#include "devices/cups_queues.h"

namespace qantel::devices {
namespace {

constexpr char kInvalid[] = "invalid";
constexpr std::uint8_t kEsc = 0x1b;
constexpr std::uint8_t kPulseOn = 25;    // × 2 ms
constexpr std::uint8_t kPulseOff = 250;  // × 2 ms

}  // namespace

Result<DrawerRequest> ParseDrawerRequest(const nlohmann::json& args) {
  if (!args.is_object()) return Error{kInvalid};
  auto printer = args.find("printer");
  if (printer == args.end() || !printer->is_string()) return Error{kInvalid};
  const auto& name = printer->get_ref<const std::string&>();
  if (name.empty() || name.size() > kMaxPrinterNameBytes) return Error{kInvalid};
  auto pin = args.find("pin");
  if (pin == args.end() || !pin->is_number_integer()) return Error{kInvalid};
  int value = pin->get<int>();
  if (value != 2 && value != 5) return Error{kInvalid};
  return DrawerRequest{name, value};
}

std::vector<std::uint8_t> DrawerPulse(int pin) {
  return {kEsc, 'p', static_cast<std::uint8_t>(pin == 5 ? 1 : 0), kPulseOn, kPulseOff};
}

void RunDrawerPulse(const DrawerRequest& request, const CheckQueue& check_queue,
                    const SendRawJob& send, const bridge::Respond& respond) {
  if (check_queue(request.printer) != QueueState::kReady) {
    respond(bridge::Reply::Fail(kPrinterUnavailable));
    return;
  }
  std::string failure = send(request.printer, DrawerPulse(request.pin));
  if (!failure.empty()) {
    std::fprintf(stderr, "qantel: drawer pulse to %s: %s\n", request.printer.c_str(), failure.c_str());
    respond(bridge::Reply::Fail(kPrintFailed));
    return;
  }
  respond(bridge::Reply::Json(nullptr));
}

Status StartCashDrawerModule(bridge::ModuleHost& host) {
  // CUPS may keep the caller waiting; the job is sent from a worker.
  host.commands().Add("drawer_pulse", [](bridge::Request& request, bridge::Respond respond) {
    auto parsed = ParseDrawerRequest(request.args);
    if (!parsed) {
      respond(bridge::Reply::Fail(parsed.error()));
      return;
    }
    std::thread([job = std::move(*parsed), respond = std::move(respond)] {
      RunDrawerPulse(job, QueueStateOf, SendRawCupsJob, respond);
    }).detach();
  });
  return Ok{};
}

}  // namespace qantel::devices
