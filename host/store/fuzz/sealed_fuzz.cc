// libFuzzer target over the sealed file reader and the snapshot name parser.
// The first input byte picks what the rest is fed to.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "store/day_text.h"
#include "store/sealed_file.h"

namespace {

using qantel::platform::AesGcm;
using qantel::store::kDatabaseLabel;

const AesGcm& Cipher() {
  static const AesGcm cipher = [] {
    std::uint8_t key[32];
    for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i * 5 + 1);
    return AesGcm::Create(key).value();
  }();
  return cipher;
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      // Arbitrary bytes: never accepted (that would be a forgery), never a
      // crash or an out-of-bounds read.
      Check(!qantel::store::OpenSealed(Cipher(), kDatabaseLabel, rest));
      break;
    }
    case 1: {
      // A sealed image opens to itself, and any single flipped byte or a
      // cut file is refused.
      auto sealed = qantel::store::Seal(Cipher(), kDatabaseLabel, rest);
      Check(sealed.ok() && sealed->size() == rest.size() + 34);
      auto opened = qantel::store::OpenSealed(Cipher(), kDatabaseLabel, *sealed);
      Check(opened.ok() && std::equal(opened->begin(), opened->end(),
                                      rest.begin(), rest.end()));
      std::size_t at = rest.empty() ? 0 : rest[0] % sealed->size();
      (*sealed)[at] ^= 0x80;
      Check(!qantel::store::OpenSealed(Cipher(), kDatabaseLabel, *sealed));
      (*sealed)[at] ^= 0x80;
      sealed->pop_back();
      Check(!qantel::store::OpenSealed(Cipher(), kDatabaseLabel, *sealed));
      break;
    }
    default: {
      std::string name(rest.begin(), rest.end());
      auto day = qantel::store::SnapshotDay(name);
      if (day) {
        Check(name.size() == 14 && qantel::store::IsDayText(*day) &&
              name == *day + ".enc");
      }
      break;
    }
  }
  return 0;
}
