// Argument extraction for commands: a missing or ill-typed argument fails
// before the command runs, with the bridge's fixed error template.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/command.h"
#include "common/result.h"

namespace qantel::bridge {

// "invalid args `{name}` for command `{command}`: {reason}"
std::string InvalidArgs(std::string_view name, std::string_view command,
                        std::string_view reason);

Result<std::string> StringArg(const Request& request, std::string_view name);
Result<double> NumberArg(const Request& request, std::string_view name);
Result<std::int64_t> IntegerArg(const Request& request, std::string_view name);
// The id of a `Channel` argument, checked for shape only.
Result<std::string> ChannelIdArg(const Request& request, std::string_view name);
// A `Channel` the page passed; it serialises as {"__qantelChannel": id}.
Result<std::shared_ptr<Channel>> ChannelArg(const Request& request, std::string_view name);

}  // namespace qantel::bridge
