/*
 * Carries one call from command name to answer. Dispatch wraps the caller's Respond in a shared
 * Answer, looks up the command, checks its declared arguments in order and runs it. Every outcome
 * goes through Answer::Send, where the first reply wins.
 */
#include "bridge/dispatcher.h"

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

#include "bridge/args.h"

namespace qantel::bridge {
namespace {

// Shared by every copy of the command's Respond: answers once, and answers
// with an error if the last copy goes away unanswered.
class Answer {
 public:
  Answer(std::string command, Respond respond)
      : command_(std::move(command)), respond_(std::move(respond)) {}
  // Runs when the last holder lets go; after an earlier reply the flag turns this into a no-op.
  ~Answer() { Send(Reply::Fail("command `" + command_ + "` gave no answer")); }
  void Send(Reply reply) {
    // The atomic exchange lets just one caller through even when two threads answer together.
    if (!answered_.exchange(true)) respond_(std::move(reply));
  }

 private:
  std::string command_;
  Respond respond_;
  std::atomic<bool> answered_{false};
};

// Extracts only to validate and drops the value. A channel is checked by its id, so no channel is
// opened for a call that is then refused.
Status CheckParam(const Request& request, const Param& param) {
  switch (param.type) {
    case Param::Type::kString:
      if (auto v = StringArg(request, param.name); !v) return Error{v.error()};
      break;
    case Param::Type::kNumber:
      if (auto v = NumberArg(request, param.name); !v) return Error{v.error()};
      break;
    case Param::Type::kInteger:
      if (auto v = IntegerArg(request, param.name); !v) return Error{v.error()};
      break;
    case Param::Type::kChannel:
      if (auto v = ChannelIdArg(request, param.name); !v) return Error{v.error()};
      break;
  }
  return Ok{};
}

}  // namespace

// The request lives in this frame, so a command that answers later must copy what it needs from
// it.
void Dispatch(const CommandTable& table, Request request, Respond respond) {
  auto answer = std::make_shared<Answer>(request.command, std::move(respond));
  const Command* command = table.Find(request.command);
  if (!command) {
    answer->Send(Reply::Fail("unknown command `" + request.command + "`"));
    return;
  }
  for (const Param& param : table.ParamsOf(request.command)) {
    if (auto checked = CheckParam(request, param); !checked) {
      answer->Send(Reply::Fail(checked.error()));
      return;
    }
  }
  try {
    (*command)(request, [answer](Reply reply) { answer->Send(std::move(reply)); });
  } catch (const std::exception& e) {
    // Ignored if the command had already answered before it threw.
    answer->Send(Reply::Fail(std::string("command `") + request.command + "` failed: " + e.what()));
  }
}

}  // namespace qantel::bridge
