#include "lan/http_answer.h"

namespace qantel::lan {

std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

std::string SerializeAnswer(const Answer& answer) {
  std::string out;
  out.reserve(512 + answer.body.size());
  // A status without a standard phrase keeps the space and an empty reason.
  out += "HTTP/1.1 " + std::to_string(answer.status) + " ";
  out += ReasonPhrase(answer.status);
  out += "\r\n";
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
