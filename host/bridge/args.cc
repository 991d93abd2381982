/*
 * Pulls typed arguments out of a request by name. Each getter starts from Lookup, adds its own
 * type or shape test, and reports failure as text built by InvalidArgs, so the wording stays
 * uniform. ChannelArg builds on ChannelIdArg and goes one step further by opening the channel. The
 * request is only read.
 */
#include "bridge/args.h"

#include <cmath>
#include <limits>

namespace qantel::bridge {
namespace {

// The named argument, or the error text for a missing one.
Result<const nlohmann::json*> Lookup(const Request& request,
                                     std::string_view name) {
  // Covers calls without a JSON object, such as null or an array, which then read as a missing
  // key.
  if (!request.args.is_object()) {
    return Error{InvalidArgs(name, request.command, "missing required key")};
  }
  auto it = request.args.find(std::string(name));
  // An explicit null counts as missing, not as a value of the wrong type.
  if (it == request.args.end() || it->is_null()) {
    return Error{InvalidArgs(name, request.command, "missing required key")};
  }
  // Points into request.args, so it holds only while the request lives unchanged.
  return &*it;
}

}  // namespace

std::string InvalidArgs(std::string_view name, std::string_view command,
                        std::string_view reason) {
  std::string text = "invalid args `";
  text.append(name).append("` for command `").append(command).append("`: ");
  text.append(reason);
  return text;
}

Result<std::string> StringArg(const Request& request, std::string_view name) {
  auto found = Lookup(request, name);
  if (!found) return Error{found.error()};
  if (!(*found)->is_string()) {
    return Error{InvalidArgs(name, request.command, "expected a string")};
  }
  return (*found)->get<std::string>();
}

Result<double> NumberArg(const Request& request, std::string_view name) {
  auto found = Lookup(request, name);
  if (!found) return Error{found.error()};
  if (!(*found)->is_number()) {
    return Error{InvalidArgs(name, request.command, "expected a number")};
  }
  return (*found)->get<double>();
}

Result<std::int64_t> IntegerArg(const Request& request, std::string_view name) {
  auto found = Lookup(request, name);
  if (!found) return Error{found.error()};
  const nlohmann::json& v = **found;
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    double d = v.get<double>();
    // Accepts whole numbers that arrive as floats: 2.0 gives 2, while 1.5 fails the floor test.
    // The bound is 2^53; below it a double holds each integer exactly and the cast fits.
    if (std::isfinite(d) && d == std::floor(d) &&
        std::fabs(d) < 9007199254740992.0) {
      return static_cast<std::int64_t>(d);
    }
  }
  return Error{InvalidArgs(name, request.command, "expected an integer")};
}

Result<std::string> ChannelIdArg(const Request& request, std::string_view name) {
  auto found = Lookup(request, name);
  if (!found) return Error{found.error()};
  const nlohmann::json& v = **found;
  // Only an object with this single key passes. The id must have 1 to 64 ASCII letters, digits or
  // hyphens, so "a'b" is refused for its quote.
  if (v.is_object() && v.size() == 1) {
    auto id = v.find("__qantelChannel");
    if (id != v.end() && id->is_string()) {
      const std::string& text = id->get_ref<const std::string&>();
      if (!text.empty() && text.size() <= 64 &&
          text.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") ==
              std::string::npos) {
        return text;
      }
    }
  }
  return Error{InvalidArgs(name, request.command, "expected a channel")};
}

Result<std::shared_ptr<Channel>> ChannelArg(const Request& request, std::string_view name) {
  auto id = ChannelIdArg(request, name);
  if (!id) return Error{id.error()};
  // The opener is an empty function unless the transport set it, and calling an empty
  // std::function throws.
  if (!request.open_channel) {
    return Error{InvalidArgs(name, request.command, "channels are not available here")};
  }
  return request.open_channel(*id);
}

}  // namespace qantel::bridge
