// The printers CUPS knows, and the state of one queue. Both block on the
// CUPS server: call them off the main loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/print_request.h"

namespace qantel::devices {

// The destinations' names in the order CUPS gives them (instances left out);
// empty when CUPS lists none or cannot be reached. No default is marked.
std::vector<std::string> ListPrinters();

// kUnknown for a name CUPS does not know (or when CUPS cannot be reached),
// kStopped for printer-state 5, kRejecting when it does not accept jobs.
QueueState QueueStateOf(const std::string& printer);

// Sends `bytes` to the queue as one job of type application/vnd.cups-raw,
// passed to the printer unfiltered. An empty text once CUPS has taken the
// whole job, else CUPS's reason.
std::string SendRawCupsJob(const std::string& printer, const std::vector<std::uint8_t>& bytes);

}  // namespace qantel::devices
