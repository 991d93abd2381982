#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

#include <openssl/rand.h>

namespace qantel::platform {

bool RandomBytes(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == ENOSYS) {
      // Kernels without getrandom: OpenSSL reads the system source itself.
      return RAND_bytes(out.data() + done,
                        static_cast<int>(out.size() - done)) == 1;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace qantel::platform
