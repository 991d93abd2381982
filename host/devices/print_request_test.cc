#include "devices/print_request.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace qantel::devices {
namespace {

using namespace std::chrono_literals;

nlohmann::json Args(nlohmann::json printer, nlohmann::json width, nlohmann::json height) {
  return {{"printer", printer}, {"widthMm", width}, {"heightMm", height}};
}

TEST(ParsePrintRequest, AcceptsTheBoundsAndRefusesWhatLiesBeyond) {
  struct Case {
    nlohmann::json args;
    bool ok;
  };
  const std::string longest(256, 'p');
  const Case cases[] = {
      {Args("Receipt", 80, 88), true},
      {Args("Receipt", 30, 5000), true},
      {Args("Receipt", 500, 30), true},
      {Args("Labels", 38, 25), true},
      {Args("Labels", 30, 20), true},
      {Args("طابعة الإيصالات", 58.5, 120.25), true},
      {Args(longest, 80, 88), true},
      {Args(longest + "p", 80, 88), false},
      {Args("", 80, 88), false},
      {Args("Receipt", 29.9, 88), false},
      {Args("Receipt", 500.1, 88), false},
      {Args("Receipt", 80, 19.9), false},
      {Args("Receipt", 80, 5000.1), false},
      {Args("Receipt", "80", 88), false},
      {Args("Receipt", 80, nullptr), false},
      {Args("Receipt", true, 88), false},
      {Args(42, 80, 88), false},
      {{{"printer", "Receipt"}, {"widthMm", 80}}, false},
      {nlohmann::json::array({"Receipt", 80, 88}), false},
  };
  for (const auto& c : cases) {
    auto parsed = ParsePrintRequest(c.args);
    EXPECT_EQ(parsed.ok(), c.ok) << c.args.dump();
    if (!parsed.ok()) {
      EXPECT_EQ(parsed.error(), "invalid") << c.args.dump();
    }
  }
  auto parsed = ParsePrintRequest(Args("Receipt", 58.5, 120.25));
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->printer, "Receipt");
  EXPECT_DOUBLE_EQ(parsed->width_mm, 58.5);
  EXPECT_DOUBLE_EQ(parsed->height_mm, 120.25);
}

// What RunPrintTo answered, and what it posted.
struct Run {
  bridge::Reply reply;
  int answers = 0;
  int posted = 0;
};

Run RunWith(QueueState state, const std::function<bool(PrintDone)>& job,
            std::chrono::milliseconds timeout = 2s) {
  Run run;
  RunPrintTo(
      PrintRequest{"Receipt", 80, 88}, [state](const std::string&) { return state; },
      [&](const PrintRequest&, PrintDone done) {
        ++run.posted;
        return job(std::move(done));
      },
      timeout,
      [&](bridge::Reply reply) {
        run.reply = std::move(reply);
        ++run.answers;
      });
  return run;
}

TEST(RunPrintTo, AnswersTheJobsOutcome) {
  auto ok = RunWith(QueueState::kReady, [](PrintDone done) {
    std::thread([done] { done(""); }).detach();
    return true;
  });
  EXPECT_EQ(ok.answers, 1);
  EXPECT_EQ(ok.reply.kind, bridge::Reply::Kind::kJson);
  EXPECT_TRUE(ok.reply.json.is_null());

  auto failed = RunWith(QueueState::kReady, [](PrintDone done) {
    done(kPrintFailed);
    done("");  // a second outcome changes nothing
    return true;
  });
  EXPECT_EQ(failed.reply.error, "print_failed");
}

TEST(RunPrintTo, RefusesAQueueThatCannotPrintWithoutPostingAJob) {
  for (QueueState state : {QueueState::kUnknown, QueueState::kStopped, QueueState::kRejecting}) {
    auto run = RunWith(state, [](PrintDone) { return true; });
    EXPECT_EQ(run.reply.error, "printer_unavailable");
    EXPECT_EQ(run.answers, 1);
    EXPECT_EQ(run.posted, 0);
  }
}

TEST(RunPrintTo, FailsAJobThatCannotBePostedOrNeverFinishes) {
  EXPECT_EQ(RunWith(QueueState::kReady, [](PrintDone) { return false; }).reply.error, "print_failed");

  PrintDone late;
  auto run = RunWith(QueueState::kReady, [&](PrintDone done) {
    late = std::move(done);
    return true;
  }, 50ms);
  EXPECT_EQ(run.reply.error, "print_failed");
  late("");  // finishing after the wait has ended is ignored
  EXPECT_EQ(run.answers, 1);
}

}  // namespace
}  // namespace qantel::devices
