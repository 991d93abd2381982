// print_to: the request's checks and the wait for the job's outcome, apart
// from CUPS and WebKit so both can be exercised without a printer.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/command.h"
#include "common/result.h"

namespace qantel::devices {

inline constexpr std::size_t kMaxPrinterNameBytes = 256;
// The smallest label rolls are 38 × 25 mm.
inline constexpr double kMinWidthMm = 30, kMaxWidthMm = 500;
inline constexpr double kMinHeightMm = 20, kMaxHeightMm = 5000;
inline constexpr std::chrono::seconds kPrintTimeout{90};

inline constexpr char kPrinterUnavailable[] = "printer_unavailable";
inline constexpr char kPrintFailed[] = "print_failed";

struct PrintRequest {
  std::string printer;
  double width_mm = 0;
  double height_mm = 0;
};

// {"printer", "widthMm", "heightMm"}: a name of 1 to 256 bytes, a width of 30
// to 500 mm and a height of 20 to 5000 mm, bounds included. Fails with "invalid".
Result<PrintRequest> ParsePrintRequest(const nlohmann::json& args);

// What CUPS says of a queue before anything is sent to it.
enum class QueueState { kReady, kUnknown, kStopped, kRejecting };

// An empty text is success, anything else the outcome's error text.
using PrintDone = std::function<void(std::string outcome)>;
// Hands the job to the thread that prints; false when it cannot be handed over.
using PostPrintJob = std::function<bool(const PrintRequest&, PrintDone)>;
using CheckQueue = std::function<QueueState(const std::string& printer)>;

// The worker's part of print_to (blocks): asks for the queue's state, posts
// the job, and waits for its outcome up to `timeout`. Answers exactly once:
// null on success, "printer_unavailable" for a queue that is unknown,
// stopped or rejecting jobs, "print_failed" when the job cannot be posted or
// does not finish in time (an outcome that comes later is dropped), else the
// job's own outcome.
void RunPrintTo(const PrintRequest& request, const CheckQueue& check_queue,
                const PostPrintJob& post_job, std::chrono::milliseconds timeout,
                const bridge::Respond& respond);

}  // namespace qantel::devices
