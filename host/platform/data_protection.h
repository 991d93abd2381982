// Protection of small secrets for the current user on this machine.
//
// A 32-byte per-user secret lives in the user's config folder
// ($XDG_CONFIG_HOME or ~/.config, then "om.qantel.pos/protect.secret", file
// 0600, folder 0700). A blob is magic, nonce, AES-256-GCM of the data under
// that secret and the tag; the entropy, the user id and the machine id are
// authenticated with it. Another user, another machine or a lost secret
// cannot unprotect it.
// Threads: any thread; nothing is kept between calls (the secret is made
// once, atomically, whichever call comes first).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace qantel::platform {

// The fixed 16-byte entropy label of the database key and the LAN CA key.
inline constexpr std::string_view kProtectEntropy = "QantelProtect-v1";
static_assert(kProtectEntropy.size() == 16);

// Creates the per-user secret on first use. Errors carry the system's text.
Result<std::vector<std::uint8_t>> Protect(std::span<const std::uint8_t> data,
                                          std::string_view entropy);

// Never creates a secret. Any failure means the blob is not ours.
Result<std::vector<std::uint8_t>> Unprotect(std::span<const std::uint8_t> blob,
                                            std::string_view entropy);

// At start-up: makes the per-user secret owner-only again (file 0600, its
// folder 0700) when others could read it or enter its folder. Nothing to do
// before the secret exists. Fails with a text saying which one cannot be
// made private, and why.
Status KeepUserSecretPrivate();

// Where the per-user secret is kept (read from the environment each call).
Result<std::filesystem::path> UserSecretPath();

}  // namespace qantel::platform
