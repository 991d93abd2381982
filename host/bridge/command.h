// The command bridge's shared types: what a command receives from the page
// and what it answers. Every host module adds its commands, bound to its own
// state, to one CommandTable (bridge/module.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/channel.h"

namespace qantel::bridge {

// One call from the page.
struct Request {
  std::string command;
  // Named arguments when the page passed a JSON object, otherwise null.
  nlohmann::json args;
  // The body when the page passed raw bytes.
  std::optional<std::vector<std::uint8_t>> raw_body;
  // A raw body longer than the transport carries arrives unread, as an empty
  // raw_body with this set, so each command refuses it with its own text
  // (the size checks refuse an empty body too).
  bool raw_body_over_limit = false;
  // Request headers, names in lower case.
  std::map<std::string, std::string> headers;
  // Opens the host side of a Channel argument; set by the transport.
  ChannelOpener open_channel;
};

// A command's answer: a JSON value, raw bytes, or an error text (sent to the
// page as a JSON string).
struct Reply {
  enum class Kind { kJson, kBytes, kError };
  Kind kind = Kind::kJson;
  nlohmann::json json;
  std::vector<std::uint8_t> bytes;
  std::string error;

  static Reply Json(nlohmann::json value) {
    Reply r;
    r.json = std::move(value);
    return r;
  }
  static Reply Bytes(std::vector<std::uint8_t> value) {
    Reply r;
    r.kind = Kind::kBytes;
    r.bytes = std::move(value);
    return r;
  }
  static Reply Fail(std::string text) {
    Reply r;
    r.kind = Kind::kError;
    r.error = std::move(text);
    return r;
  }
};

// Answers a call exactly once. Commands run on the main thread; one that
// finishes there calls it before returning, one that waits for something may
// keep it and call it later from any thread (a worker, a connection thread).
// The transport hands the answer to the page on the main thread and releases
// its web view objects there too, whichever thread answers or drops it.
using Respond = std::function<void(Reply)>;
using Command = std::function<void(Request&, Respond)>;

// A named argument that the dispatcher checks before the command runs.
struct Param {
  enum class Type { kString, kNumber, kInteger, kChannel };
  std::string name;
  Type type;
};

class CommandTable {
 public:
  void Add(std::string name, Command command) {
    commands_[std::move(name)] = std::move(command);
  }
  // A command whose named arguments the dispatcher checks first.
  void Add(std::string name, std::vector<Param> params, Command command) {
    params_[name] = std::move(params);
    Add(std::move(name), std::move(command));
  }
  const Command* Find(std::string_view name) const {
    auto it = commands_.find(std::string(name));
    return it == commands_.end() ? nullptr : &it->second;
  }
  // The declared arguments; empty when the command checks its own.
  const std::vector<Param>& ParamsOf(std::string_view name) const {
    static const std::vector<Param> kNone;
    auto it = params_.find(std::string(name));
    return it == params_.end() ? kNone : it->second;
  }

 private:
  std::map<std::string, Command> commands_;
  std::map<std::string, std::vector<Param>> params_;
};

}  // namespace qantel::bridge
