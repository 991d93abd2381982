// Sends one composed message through the shop's own e-mail account with
// libcurl: SMTP with STARTTLS (required, never plain) or SMTP over TLS, the
// account's user and app password, the server's certificate and name
// checked against the system's certificate authorities.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace qantel::mail {

enum class Security { kStartTls, kTls };

struct SmtpAccount {
  std::string host;  // a host name or address, no scheme, no path
  int port = 587;
  Security security = Security::kStartTls;
  std::string user;
};

// The failure texts the page shows through its catalogue.
inline constexpr const char* kMailLogin = "mail_login_failed";
inline constexpr const char* kMailCertificate = "mail_certificate";
inline constexpr const char* kMailUnreachable = "mail_unreachable";
inline constexpr const char* kMailNoTls = "mail_no_tls";
inline constexpr const char* kMailRefused = "mail_refused";
inline constexpr const char* kMailFailed = "mail_failed";

// True for a host of letters, digits, "-", "." (or an IPv4 address), 1 to 253 bytes.
bool IsMailHost(std::string_view host);

// Blocks until the server has the message (or 60 s pass); run it on a
// worker. ca_file: the certificate authorities to trust instead of the
// system's (the test host's own; the product passes none).
Status SendMail(const SmtpAccount& account, std::string_view password, std::string_view from,
                std::string_view to, const std::string& message, const std::optional<std::string>& ca_file);

}  // namespace qantel::mail
