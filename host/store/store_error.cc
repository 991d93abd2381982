#include "store/store_error.h"

#include "platform/os_error.h"

namespace qantel::store {

Error IoError(int errnum) { return IoError(platform::OsErrorText(errnum)); }

Error IoError(const std::string& system_text) {
  return Error{"io: " + system_text};
}

}  // namespace qantel::store
