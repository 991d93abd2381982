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

std::string SendRawCupsJob(const std::string& printer, const std::vector<std::uint8_t>& bytes) {
  http_t* http = CUPS_HTTP_DEFAULT;
  int job = cupsCreateJob(http, printer.c_str(), "Qantel cash drawer", 0, nullptr);
  if (job == 0) return cupsLastErrorString();
  if (cupsStartDocument(http, printer.c_str(), job, "drawer", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
    std::string why = cupsLastErrorString();
    cupsCancelJob2(http, printer.c_str(), job, 0);
    return why;
  }
  if (cupsWriteRequestData(http, reinterpret_cast<const char*>(bytes.data()), bytes.size()) != HTTP_STATUS_CONTINUE) {
    cupsFinishDocument(http, printer.c_str());
    std::string why = cupsLastErrorString();
    cupsCancelJob2(http, printer.c_str(), job, 0);
    return why;
  }
  if (cupsFinishDocument(http, printer.c_str()) != IPP_STATUS_OK) return cupsLastErrorString();
  return "";
}

}  // namespace qantel::devices
