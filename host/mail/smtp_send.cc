#include "mail/smtp_send.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace qantel::mail {
namespace {

constexpr long kTimeoutSeconds = 60;
constexpr long kConnectSeconds = 20;

struct Reader {
  const std::string* text;
  std::size_t at = 0;
};

std::size_t ReadMessage(char* out, std::size_t size, std::size_t count, void* data) {
  auto* reader = static_cast<Reader*>(data);
  std::size_t n = std::min(size * count, reader->text->size() - reader->at);
  std::memcpy(out, reader->text->data() + reader->at, n);
  reader->at += n;
  return n;
}

const char* FailureText(CURLcode code, long response) {
  switch (code) {
    case CURLE_LOGIN_DENIED:
      return kMailLogin;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
      return kMailCertificate;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
      return kMailUnreachable;
    case CURLE_USE_SSL_FAILED:
      return kMailNoTls;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return kMailUnreachable;
    default:
      // 535: authentication refused (some servers answer it to the first command after AUTH).
      if (response == 535 || response == 534) return kMailLogin;
      if (response >= 500) return kMailRefused;
      return kMailFailed;
  }
}

}  // namespace

bool IsMailHost(std::string_view host) {
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

Status SendMail(const SmtpAccount& account, std::string_view password, std::string_view from, std::string_view to,
                const std::string& message, const std::optional<std::string>& ca_file) {
  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (!IsMailHost(account.host) || account.port < 1 || account.port > 65535) return Error{"invalid input"};
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Error{kMailFailed};
  std::string url = std::string(account.security == Security::kTls ? "smtps://" : "smtp://") + account.host + ":" +
                    std::to_string(account.port);
  std::string sender = "<" + std::string(from) + ">";
  std::string recipient = "<" + std::string(to) + ">";
  std::string user(account.user);
  std::string secret(password);
  curl_slist* recipients = curl_slist_append(nullptr, recipient.c_str());
  Reader reader{&message};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // STARTTLS is required: never a plain-text login.
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (ca_file) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file->c_str());
  curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
  // One mechanism that every account offers over TLS: a refused login then
  // ends at once instead of a second mechanism waiting for the server.
  curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=PLAIN");
  curl_easy_setopt(c, CURLOPT_PASSWORD, secret.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, sender.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadMessage);
  curl_easy_setopt(c, CURLOPT_READDATA, &reader);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, kTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  CURLcode code = curl_easy_perform(c);
  long response = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
  curl_slist_free_all(recipients);
  std::fill(secret.begin(), secret.end(), '\0');
  if (code == CURLE_OK) return Ok{};
  // The account's password is never in this line: curl's text and the server's code only.
  std::fprintf(stderr, "qantel: e-mail through %s failed: %s (%ld)\n", account.host.c_str(), curl_easy_strerror(code),
               response);
  return Error{FailureText(code, response)};
}

}  // namespace qantel::mail
