#include "lan/http_answer.h"

namespace qantel::lan {

std::string SerializeAnswer(const Answer& answer) {
  std::string out;
  out.reserve(512 + answer.body.size());
  out += "HTTP/1.1 " + std::to_string(answer.status) + " X\r\n";
  out += "Content-Type: " + answer.media_type + "\r\n";
  out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  out += "Connection: close\r\n";
  out += std::string("Content-Security-Policy: ") + kLanCsp + "\r\n";
  out += "X-Content-Type-Options: nosniff\r\n";
  out += "Referrer-Policy: no-referrer\r\n";
  if (answer.extra_header) {
    out += answer.extra_header->first + ": " + answer.extra_header->second + "\r\n";
  }
  out += "\r\n";
  out += answer.body;
  return out;
}

Answer EmptyAnswer(int status) { return {status, "text/plain", "", std::nullopt}; }

Answer JsonError(int status, const char* code) {
  return {status, "application/json", std::string("{\"error\":\"") + code + "\"}", std::nullopt};
}

Answer ApiAnswer(int status, std::string body) {
  return {status, "application/json", std::move(body),
          std::pair<std::string, std::string>("Cache-Control", "no-store")};
}

}  // namespace qantel::lan
