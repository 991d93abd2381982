// The database key: 32 random bytes kept in "key.dpapi", protected for the
// current user. Loaded or created once at start-up.
#pragma once

#include <filesystem>

#include "common/result.h"
#include "platform/aes_gcm.h"
#include "platform/file_system.h"

namespace qantel::store {

inline constexpr const char* kKeyFileName = "key.dpapi";

// The cipher keyed with the database key; the key bytes are wiped. An
// existing key file is never replaced: when it can't be read ("io: ") or
// unprotected, or holds other than 32 bytes (the damaged text), this fails
// and the file stays as it is. No random bytes for a new key: "invalid
// input"; a new key that can't be protected or written: "io: ".
Result<platform::AesGcm> LoadOrCreateKey(const std::filesystem::path& data_dir,
                                         platform::FileSystem& fs = platform::RealFileSystem());

}  // namespace qantel::store
