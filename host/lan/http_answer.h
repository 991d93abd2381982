// Every answer of the LAN listener, written in one fixed form: status line
// with its standard reason phrase, Content-Type, Content-Length, Connection:
// close, the LAN page's security policy, nosniff, no-referrer, at most one
// extra header.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qantel::lan {

inline constexpr const char* kLanCsp =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' "
    "'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; connect-src "
    "'self'; frame-src 'self' blob:; frame-ancestors 'none'; base-uri 'none'; "
    "form-action 'self'; object-src 'none'";

struct Answer {
  int status = 200;
  std::string media_type;
  std::string body;
  std::optional<std::pair<std::string, std::string>> extra_header;
};

// The standard reason phrase of a status (RFC 9110); "" for one it lacks.
std::string_view ReasonPhrase(int status);

// The bytes on the wire: head and body.
std::string SerializeAnswer(const Answer& answer);

Answer EmptyAnswer(int status);  // "text/plain", empty body
Answer JsonError(int status, const char* code);  // {"error":code}
Answer ApiAnswer(int status, std::string body);  // with Cache-Control: no-store

}  // namespace qantel::lan
