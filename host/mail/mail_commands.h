// The e-mail bridge commands: mail_status, mail_set_password and mail_send.
// The account's app password is kept by the host, protected for this user
// (never in the clear, never sent back to the page); the page sends the
// account's other settings and the message with each send.
#pragma once

#include <optional>
#include <string>

#include "bridge/command.h"
#include "bridge/module.h"

namespace qantel::mail {

inline constexpr const char* kMailPasswordFile = "mail-password.dpapi";
inline constexpr std::string_view kMailEntropy = "QantelMailPass-1";

// The module's start-up step. ca_file: certificate authorities trusted
// instead of the system's (only the test host gives one).
Status StartMailModule(bridge::ModuleHost& host, std::optional<std::string> ca_file);

}  // namespace qantel::mail
