// The store's failure texts, answered unchanged to the page.
#pragma once

#include <string>

#include "common/result.h"

namespace qantel::store {

// Too short, wrong magic, failed authentication, or a key that is not ours.
inline constexpr const char* kDamaged =
    "database file is damaged or belongs to another Windows user";
// Malformed input (size, day), or no random bytes.
inline constexpr const char* kInvalidInput = "invalid input";
// A malformed request: wrong payload kind or a missing or unprintable header.
inline constexpr const char* kInvalid = "invalid";

// "io: " + the system's text, e.g. "io: Permission denied (os error 13)".
Error IoError(int errnum);
Error IoError(const std::string& system_text);

}  // namespace qantel::store
