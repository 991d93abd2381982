// The system's text for a failed call, in one format used by every module:
// "Permission denied (os error 13)".
// Threads: any thread (strerror_r).
#pragma once

#include <string>

namespace qantel::platform {

std::string OsErrorText(int errnum);

}  // namespace qantel::platform
