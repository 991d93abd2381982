// drawer_pulse: opens a cash drawer wired to the receipt printer by sending
// the printer the ESC/POS pulse command as a raw job, apart from CUPS so the
// checks and the bytes can be tested without a printer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/command.h"
#include "bridge/module.h"
#include "common/result.h"
#include "devices/print_request.h"

namespace qantel::devices {

struct DrawerRequest {
  std::string printer;
  // The drawer kick-out connector's pin: 2 or 5.
  int pin = 2;
};

// {"printer", "pin"}: a printer name of 1 to 256 bytes and pin 2 or 5.
// Fails with "invalid".
Result<DrawerRequest> ParseDrawerRequest(const nlohmann::json& args);

// ESC p m t1 t2: pulse connector pin 2 (m = 0) or 5 (m = 1) on for 50 ms
// and off for 500 ms (t1 = 25, t2 = 250, in units of 2 ms).
std::vector<std::uint8_t> DrawerPulse(int pin);

// Sends bytes to a queue as one raw job; an empty text on success.
using SendRawJob = std::function<std::string(const std::string& printer,
                                             const std::vector<std::uint8_t>& bytes)>;

// The worker's part of drawer_pulse (blocks): the queue must be ready
// ("printer_unavailable" otherwise), then the pulse goes as a raw job
// ("print_failed" when CUPS refuses it). Answers exactly once, null on success.
void RunDrawerPulse(const DrawerRequest& request, const CheckQueue& check_queue,
                    const SendRawJob& send, const bridge::Respond& respond);

// The module's start-up step: adds drawer_pulse, which sends through CUPS.
Status StartCashDrawerModule(bridge::ModuleHost& host);

}  // namespace qantel::devices
