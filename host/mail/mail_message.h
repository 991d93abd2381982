// One e-mail as it goes over SMTP: headers and a multipart/alternative body
// (plain text and HTML, UTF-8, base64). Addresses are checked so that no
// outside text can add a header or a recipient.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/result.h"

namespace qantel::mail {

struct MailMessage {
  std::string from;  // an address: local@domain
  std::string to;
  std::string subject;
  std::string text;
  std::string html;
};

// A plain address of at most 254 bytes: printable ASCII with no space, no
// angle brackets, quotes, commas or semicolons, one "@" with text on both sides.
bool IsMailAddress(std::string_view address);

// The message in RFC 5322 form with CRLF line ends; "invalid input" for a
// bad address or texts that are not UTF-8. token makes the boundary and the
// Message-ID unique (random hex from the caller).
Result<std::string> ComposeMessage(const MailMessage& message, std::chrono::system_clock::time_point at,
                                   std::string_view token);

std::string Base64(std::string_view bytes);

}  // namespace qantel::mail
