// Bytes from the operating system's cryptographic random generator.
// Threads: any thread.
#pragma once

#include <cstdint>
#include <span>

namespace qantel::platform {

// Fills out completely; false when the system yields no random bytes.
[[nodiscard]] bool RandomBytes(std::span<std::uint8_t> out);

}  // namespace qantel::platform
