// An anonymous file in memory holding a copy of some bytes, for handing them
// to another process by descriptor (the web process reads a large bridge
// answer from it). The descriptor is the only reference: closing it frees
// the memory once the receiver has closed its copy too.
//
// Threads: keeps no state, so any thread may call it, several at once.
#pragma once

#include <cstdint>
#include <span>

#include "common/result.h"

namespace qantel::platform {

// A new memory file with exactly `bytes`, its size sealed; the caller owns
// the descriptor (close-on-exec).
Result<int> MemoryFileOf(std::span<const std::uint8_t> bytes);

}  // namespace qantel::platform
