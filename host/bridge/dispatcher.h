// The one dispatcher: picks the command by name, checks its declared
// arguments, runs it and makes sure the page gets exactly one answer.
#pragma once

#include "bridge/command.h"

namespace qantel::bridge {

// Runs `request` against `table`. `respond` is called exactly once: with the
// command's answer, with the argument error (the command does not run), or
// with an error when the command is unknown, throws, or drops its answer.
void Dispatch(const CommandTable& table, Request request, Respond respond);

}  // namespace qantel::bridge
