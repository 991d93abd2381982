#include "devices/cups_queues.h"

#include <cups/cups.h>

#include <string_view>

namespace qantel::devices {

std::vector<std::string> ListPrinters() {
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    if (dests[i].name && !dests[i].instance) names.emplace_back(dests[i].name);
  }
  cupsFreeDests(count, dests);
  return names;
}

QueueState QueueStateOf(const std::string& printer) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr);
  if (!dest) return QueueState::kUnknown;
  const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
  const char* accepting =
      cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  QueueState result = QueueState::kReady;
  if (state && std::string_view(state) == "5") {
    result = QueueState::kStopped;
  } else if (accepting && std::string_view(accepting) == "false") {
    result = QueueState::kRejecting;
  }
  cupsFreeDests(1, dest);
  return result;
}

}  // namespace qantel::devices
