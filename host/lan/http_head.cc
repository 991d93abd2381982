#include "lan/http_head.h"

#include <boost/beast/http/basic_parser.hpp>

#include <algorithm>
#include <cstring>

#include "common/utf8.h"
#include "lan/lan_limits.h"

namespace qantel::lan {
namespace {

namespace http = boost::beast::http;
using boost::beast::error_code;
using boost::beast::string_view;

constexpr std::string_view kTerminator = "\r\n\r\n";

bool IEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

bool StartsWithI(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && IEquals(text.substr(0, prefix.size()), prefix);
}

// Beast gives Content-Length and Transfer-Encoding a meaning of its own (and
// refuses values the route answers with 413). Those lines reach it under a
// neutral name; the parser puts the real name back by the line's position.
constexpr std::string_view kMasked[] = {"content-length:", "transfer-encoding:"};

class HeadParser : public http::basic_parser<true> {
 public:
  explicit HeadParser(const std::string& text) : text_(text) {
    header_limit(static_cast<std::uint32_t>(kMaxHead * 2));
    body_limit(0);
  }
  void Mask(std::size_t offset, std::string_view original) {
    masked_.push_back({offset, std::string(original)});
  }
  RequestHead& head() { return head_; }

 private:
  void on_request_impl(http::verb, string_view method, string_view target, int version,
                       error_code& ec) override {
    if (version != 10 && version != 11) {
      ec = http::error::bad_version;
      return;
    }
    head_.method.assign(method.data(), method.size());
    head_.target.assign(target.data(), target.size());
  }
  void on_response_impl(int, string_view, int, error_code& ec) override {
    ec = http::error::bad_method;
  }
  void on_field_impl(http::field, string_view name, string_view value,
                     error_code& ec) override {
    if (head_.headers.size() == kMaxHeaders) {
      ec = http::error::header_limit;
      return;
    }
    std::string real(name.data(), name.size());
    std::size_t offset = static_cast<std::size_t>(name.data() - text_.data());
    for (const auto& [at, original] : masked_) {
      if (at == offset) real = original;
    }
    head_.headers.emplace_back(std::move(real), std::string(value.data(), value.size()));
  }
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
  std::size_t on_body_impl(string_view body, error_code&) override { return body.size(); }
  void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code&) override {
    return body.size();
  }
  void on_finish_impl(error_code&) override {}

  const std::string& text_;
  std::vector<std::pair<std::size_t, std::string>> masked_;
  RequestHead head_;
};

}  // namespace

std::optional<std::string_view> RequestHead::Header(std::string_view name) const {
  for (const auto& [n, value] : headers) {
    if (!IEquals(n, name)) continue;
    if (!IsValidUtf8(value)) return std::nullopt;
    return std::string_view(value);
  }
  return std::nullopt;
}

std::vector<std::string_view> RequestHead::HeaderValues(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const auto& [n, value] : headers) {
    if (IEquals(n, name)) values.push_back(value);
  }
  return values;
}

HeadScan ScanHead(std::string_view buffer, std::size_t from) {
  from = from > 3 ? from - 3 : 0;
  std::size_t at = buffer.find(kTerminator, from);
  std::size_t end = at == std::string_view::npos ? buffer.size() : at + kTerminator.size();
  // A client that ends its lines in LF alone would otherwise wait for a
  // CR LF CR LF that never comes.
  for (std::size_t lf = buffer.find('\n', from); lf < end; lf = buffer.find('\n', lf + 1)) {
    if (lf == 0 || buffer[lf - 1] != '\r') return {HeadState::kMalformed};
  }
  if (at != std::string_view::npos) {
    if (end > kMaxHead) return {HeadState::kTooLarge};
    return {HeadState::kComplete, end};
  }
  if (buffer.size() > kMaxHead) return {HeadState::kTooLarge};
  return {HeadState::kIncomplete};
}

std::variant<RequestHead, HeadFault> ParseHead(std::string_view head) {
  if (head.size() > kMaxHead) return HeadFault::kTooLarge;
  // Empty lines before the request line are allowed.
  while (head.starts_with("\r\n")) head.remove_prefix(2);
  std::string text(head);
  HeadParser parser(text);
  for (std::size_t line = text.find("\r\n"); line != std::string::npos;
       line = text.find("\r\n", line + 2)) {
    std::string_view rest = std::string_view(text).substr(line + 2);
    for (std::string_view name : kMasked) {
      if (StartsWithI(rest, name)) {
        parser.Mask(line + 2, rest.substr(0, name.size() - 1));
        std::memset(&text[line + 2], 'x', name.size() - 1);
      }
    }
  }
  error_code ec;
  std::size_t used = parser.put(boost::asio::buffer(text.data(), text.size()), ec);
  if (ec || !parser.is_header_done() || used != text.size()) return HeadFault::kMalformed;

  RequestHead& parsed = parser.head();
  parsed.path = parsed.target.substr(0, parsed.target.find_first_of("?#"));
  if (!IsValidUtf8(parsed.path)) return HeadFault::kMalformed;
  return std::move(parsed);
}

}  // namespace qantel::lan
