/*
 * Checks that a call gets one reply and that bad arguments never reach the command. The fixture
 * registers two commands with declared arguments and sends requests through Dispatch, counting
 * runs and recording opened channels and posted messages. The last test uses its own table, with
 * commands that answer twice, not at all, by throwing or after Dispatch has returned.
 */
#include "bridge/dispatcher.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/args.h"

namespace qantel::bridge {
namespace {

using Type = Param::Type;

// Its commands capture this and write to the members below, so the table must not be used beyond
// the fixture's life.
class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order of the parameters matters to the tests: checking stops at the first failure, so a
    // call with no arguments at all complains about "printer".
    table_.Add("print_like",
               {{"printer", Type::kString}, {"widthMm", Type::kNumber}, {"copies", Type::kInteger}},
               [this](Request&, Respond respond) {
                 // Counted before answering, so the tests can tell a refused call from one that
                 // ran.
                 ++runs_;
                 respond(Reply::Json(nullptr));
               });
    table_.Add("listen", {{"onRequest", Type::kChannel}},
               [this](Request& request, Respond respond) {
                 ++runs_;
                 // The dispatcher has checked only the shape of the id; this call is what opens
                 // the channel.
                 auto channel = ChannelArg(request, "onRequest");
                 if (!channel) return respond(Reply::Fail(channel.error()));
                 (*channel)->Post({{"hello", 1}});
                 respond(Reply::Json(true));
               });
  }

  // Sends one request and returns its reply. The reply list is a local captured by reference,
  // which works because these commands answer before Dispatch returns.
  Reply Call(std::string command, nlohmann::json args) {
    Request request;
    request.command = std::move(command);
    request.args = std::move(args);
    // Stands in for the transport: it notes the id and hands out a channel that writes to posted_.
    request.open_channel = [this](const std::string& id) {
      opened_.push_back(id);
      return std::make_shared<RecordingChannel>(&posted_);
    };
    std::vector<Reply> replies;
    Dispatch(table_, std::move(request), [&](Reply r) { replies.push_back(std::move(r)); });
    // Checks the one-reply rule on each call made through the fixture, whatever the calling test
    // looks at.
    EXPECT_EQ(replies.size(), 1u);
    return replies.empty() ? Reply::Fail("no reply") : replies.front();
  }

  // Holds a plain pointer to the fixture's list, so messages stay readable after the channel
  // itself is gone.
  struct RecordingChannel : Channel {
    explicit RecordingChannel(std::vector<nlohmann::json>* out) : out(out) {}
    void Post(nlohmann::json message) override { out->push_back(std::move(message)); }
    std::vector<nlohmann::json>* out;
  };

  CommandTable table_;
  int runs_ = 0;
  std::vector<std::string> opened_;
  std::vector<nlohmann::json> posted_;
};

TEST_F(DispatcherTest, ArgumentErrorsStopTheCommandBeforeItRuns) {
  // A complete, valid argument set. Each bad case changes a copy in one place, so the error can
  // have only that cause.
  const nlohmann::json good = {{"printer", "Receipt"}, {"widthMm", 80.5}, {"copies", 2}};
  struct Case {
    std::string command;
    nlohmann::json args;
    std::string want;
  };
  auto with = [&](const char* key, nlohmann::json value) {
    nlohmann::json a = good;
    a[key] = std::move(value);
    return a;
  };
  auto without = [&](const char* key) {
    nlohmann::json a = good;
    a.erase(key);
    return a;
  };
  // Missing, null and non-object arguments share one message, while a wrong type names the
  // expected one. The "nope" row has valid arguments, so only the command's name can fail.
  const Case cases[] = {
      {"print_like", without("printer"),
       "invalid args `printer` for command `print_like`: missing required key"},
      {"print_like", with("printer", nullptr),
       "invalid args `printer` for command `print_like`: missing required key"},
      {"print_like", with("printer", 7),
       "invalid args `printer` for command `print_like`: expected a string"},
      {"print_like", with("widthMm", "80"),
       "invalid args `widthMm` for command `print_like`: expected a number"},
      {"print_like", with("copies", 1.5),
       "invalid args `copies` for command `print_like`: expected an integer"},
      {"print_like", nullptr, "invalid args `printer` for command `print_like`: missing required key"},
      {"print_like", nlohmann::json::array({"Receipt", 80, 1}),
       "invalid args `printer` for command `print_like`: missing required key"},
      {"listen", {{"onRequest", "chan-1"}},
       "invalid args `onRequest` for command `listen`: expected a channel"},
      {"listen", {{"onRequest", {{"__qantelChannel", "a'b"}}}},
       "invalid args `onRequest` for command `listen`: expected a channel"},
      {"listen", {{"onRequest", {{"__qantelChannel", ""}}}},
       "invalid args `onRequest` for command `listen`: expected a channel"},
      {"nope", good, "unknown command `nope`"},
  };
  for (const Case& c : cases) {
    Reply reply = Call(c.command, c.args);
    EXPECT_EQ(reply.kind, Reply::Kind::kError) << c.args.dump();
    EXPECT_EQ(reply.error, c.want) << c.args.dump();
  }
  // The error texts alone would not show that the command was held back; the untouched counter and
  // list of ids do.
  EXPECT_EQ(runs_, 0);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(DispatcherTest, WellFormedCallsRun) {
  // Also covers number forms: the integer 80 is accepted for a kNumber argument, and the float 2.0
  // for a kInteger one because it is whole.
  Reply printed = Call("print_like", {{"printer", "Receipt"}, {"widthMm", 80}, {"copies", 2.0}});
  EXPECT_EQ(printed.kind, Reply::Kind::kJson) << printed.error;

  Reply listened = Call("listen", {{"onRequest", {{"__qantelChannel", "3f2a-9c"}}}});
  EXPECT_EQ(listened.kind, Reply::Kind::kJson) << listened.error;
  EXPECT_EQ(runs_, 2);
  // One entry shows that the dispatcher's own check opened nothing and that the command opened the
  // channel once.
  EXPECT_EQ(opened_, std::vector<std::string>{"3f2a-9c"});
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0], (nlohmann::json{{"hello", 1}}));
}

TEST(DispatcherAnswerTest, ExactlyOneAnswerWhateverTheCommandDoes) {
  CommandTable table;
  table.Add("twice", [](Request&, Respond respond) {
    respond(Reply::Json(1));
    respond(Reply::Json(2));
  });
  // Drops its Respond unused, so the error comes from the Answer's destructor once Dispatch lets
  // go of the last reference.
  table.Add("silent", [](Request&, Respond) {});
  // The test passes an empty object, so at() throws a JSON exception, which derives from
  // std::exception and is caught by Dispatch.
  table.Add("throws", [](Request& r, Respond) { r.args.at("missing"); });
  Respond kept;
  // The copy shares ownership of the Answer and keeps it alive after Dispatch returns, so no "gave
  // no answer" error is sent meanwhile.
  table.Add("later", [&](Request&, Respond respond) { kept = respond; });

  struct Case {
    const char* command;
    Reply::Kind kind;
    std::string error_start;
  };
  const Case cases[] = {
      {"twice", Reply::Kind::kJson, ""},
      {"silent", Reply::Kind::kError, "command `silent` gave no answer"},
      {"throws", Reply::Kind::kError, "command `throws` failed: "},
  };
  for (const Case& c : cases) {
    std::vector<Reply> replies;
    Request request;
    request.command = c.command;
    request.args = nlohmann::json::object();
    Dispatch(table, request, [&](Reply r) { replies.push_back(std::move(r)); });
    ASSERT_EQ(replies.size(), 1u) << c.command;
    EXPECT_EQ(replies[0].kind, c.kind) << c.command;
    EXPECT_TRUE(replies[0].error.starts_with(c.error_start)) << replies[0].error;
    if (c.kind == Reply::Kind::kJson) {
      // The value 1 shows that the first of the two replies got through and the second was
      // dropped.
      EXPECT_EQ(replies[0].json, 1);
    }
  }

  // A command may keep its answer and give it later.
  std::vector<Reply> replies;
  Request request;
  request.command = "later";
  Dispatch(table, request, [&](Reply r) { replies.push_back(std::move(r)); });
  EXPECT_TRUE(replies.empty());
  kept(Reply::Json("done"));
  // Releases the last copy while the reply list still exists. This runs the Answer's destructor,
  // and the count below shows it adds no second reply.
  kept = nullptr;
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].json, "done");
}

}  // namespace
}  // namespace qantel::bridge
