#include "devices/print_request.h"

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace qantel::devices {
namespace {

constexpr char kInvalid[] = "invalid";

std::optional<double> NumberIn(const nlohmann::json& args, const char* key, double min, double max) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number()) return std::nullopt;
  double value = it->get<double>();
  if (!std::isfinite(value) || value < min || value > max) return std::nullopt;
  return value;
}

// One job's outcome, shared between the printing thread and the waiter.
struct Outcome {
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<std::string> text;
};

}  // namespace

Result<PrintRequest> ParsePrintRequest(const nlohmann::json& args) {
  if (!args.is_object()) return Error{kInvalid};
  auto printer = args.find("printer");
  if (printer == args.end() || !printer->is_string()) return Error{kInvalid};
  const auto& name = printer->get_ref<const std::string&>();
  if (name.empty() || name.size() > kMaxPrinterNameBytes) return Error{kInvalid};
  auto width = NumberIn(args, "widthMm", kMinWidthMm, kMaxWidthMm);
  auto height = NumberIn(args, "heightMm", kMinHeightMm, kMaxHeightMm);
  if (!width || !height) return Error{kInvalid};
  return PrintRequest{name, *width, *height};
}

void RunPrintTo(const PrintRequest& request, const CheckQueue& check_queue,
                const PostPrintJob& post_job, std::chrono::milliseconds timeout,
                const bridge::Respond& respond) {
  // A rejecting queue takes the job and drops it while the print operation
  // reports success, so the queue is asked first.
  if (check_queue(request.printer) != QueueState::kReady) {
    respond(bridge::Reply::Fail(kPrinterUnavailable));
    return;
  }
  auto outcome = std::make_shared<Outcome>();
  bool posted = post_job(request, [outcome](std::string text) {
    std::lock_guard lock(outcome->mutex);
    if (outcome->text) return;
    outcome->text = std::move(text);
    outcome->arrived.notify_all();
  });
  if (!posted) {
    respond(bridge::Reply::Fail(kPrintFailed));
    return;
  }
  std::unique_lock lock(outcome->mutex);
  if (!outcome->arrived.wait_for(lock, timeout, [&] { return outcome->text.has_value(); })) {
    // Whatever the job reports later lands in `outcome` and goes nowhere.
    lock.unlock();
    respond(bridge::Reply::Fail(kPrintFailed));
    return;
  }
  std::string text = *outcome->text;
  lock.unlock();
  respond(text.empty() ? bridge::Reply::Json(nullptr) : bridge::Reply::Fail(text));
}

}  // namespace qantel::devices
