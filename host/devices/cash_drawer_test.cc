#include "devices/cash_drawer.h"

#include <gtest/gtest.h>

#include <optional>

namespace qantel::devices {
namespace {

TEST(DrawerPulse, IsEscPWithThePinAndTheTimes) {
  EXPECT_EQ(DrawerPulse(2), (std::vector<std::uint8_t>{0x1b, 0x70, 0x00, 0x19, 0xfa}));
  EXPECT_EQ(DrawerPulse(5), (std::vector<std::uint8_t>{0x1b, 0x70, 0x01, 0x19, 0xfa}));
}

TEST(ParseDrawerRequest, TakesAPrinterAndPinTwoOrFive) {
  struct Case {
    nlohmann::json args;
    bool ok;
  };
  const std::string longest(kMaxPrinterNameBytes, 'p');
  const Case cases[] = {
      {{{"printer", "Receipt"}, {"pin", 2}}, true},
      {{{"printer", longest}, {"pin", 5}}, true},
      {{{"printer", longest + "p"}, {"pin", 2}}, false},
      {{{"printer", ""}, {"pin", 2}}, false},
      {{{"printer", "Receipt"}, {"pin", 3}}, false},
      {{{"printer", "Receipt"}, {"pin", 2.5}}, false},
      {{{"printer", "Receipt"}, {"pin", "2"}}, false},
      {{{"printer", "Receipt"}}, false},
      {{{"pin", 2}}, false},
      {nlohmann::json::array({"Receipt", 2}), false},
  };
  for (const auto& c : cases) {
    auto parsed = ParseDrawerRequest(c.args);
    EXPECT_EQ(parsed.ok(), c.ok) << c.args.dump();
    if (!parsed.ok()) {
      EXPECT_EQ(parsed.error(), "invalid") << c.args.dump();
    }
  }
  auto parsed = ParseDrawerRequest({{"printer", "طابعة"}, {"pin", 5}});
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->printer, "طابعة");
  EXPECT_EQ(parsed->pin, 5);
}

struct Outcome {
  std::optional<bridge::Reply> reply;
  int sent = 0;
  std::vector<std::uint8_t> bytes;
};

Outcome Pulse(QueueState state, std::string send_failure) {
  Outcome out;
  RunDrawerPulse(
      {"Receipt", 5}, [state](const std::string&) { return state; },
      [&](const std::string& printer, const std::vector<std::uint8_t>& bytes) {
        EXPECT_EQ(printer, "Receipt");
        ++out.sent;
        out.bytes = bytes;
        return send_failure;
      },
      [&](bridge::Reply reply) {
        EXPECT_FALSE(out.reply.has_value()) << "answered twice";
        out.reply = std::move(reply);
      });
  return out;
}

TEST(RunDrawerPulse, SendsToAReadyQueueOnlyAndAnswersOnce) {
  Outcome ok = Pulse(QueueState::kReady, "");
  ASSERT_TRUE(ok.reply);
  EXPECT_EQ(ok.reply->kind, bridge::Reply::Kind::kJson);
  EXPECT_TRUE(ok.reply->json.is_null());
  EXPECT_EQ(ok.bytes, DrawerPulse(5));

  for (QueueState state : {QueueState::kUnknown, QueueState::kStopped, QueueState::kRejecting}) {
    Outcome refused = Pulse(state, "");
    ASSERT_TRUE(refused.reply);
    EXPECT_EQ(refused.reply->error, "printer_unavailable");
    EXPECT_EQ(refused.sent, 0);
  }

  Outcome failed = Pulse(QueueState::kReady, "server-error-internal-error");
  ASSERT_TRUE(failed.reply);
  EXPECT_EQ(failed.reply->error, "print_failed");
}

}  // namespace
}  // namespace qantel::devices
