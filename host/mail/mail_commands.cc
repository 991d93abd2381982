#include "mail/mail_commands.h"

#include <sys/stat.h>

#include <chrono>
#include <memory>

#include <openssl/crypto.h>

#include "common/utf8.h"
#include "mail/mail_message.h"
#include "mail/smtp_send.h"
#include "platform/data_protection.h"
#include "platform/random.h"
#include "store/file_io.h"
#include "store/serial_worker.h"

namespace qantel::mail {
namespace {

using bridge::Param;
using bridge::Reply;
using bridge::Request;
using bridge::Respond;

constexpr char kInvalid[] = "invalid";
constexpr std::size_t kMaxText = 1 << 20;
constexpr std::size_t kMaxField = 320;

struct MailModule {
  std::filesystem::path password_file;
  std::optional<std::string> ca_file;
  store::SerialWorker worker;  // one send at a time, off the window's thread
};

std::string HexToken() {
  std::uint8_t bytes[16];
  if (!platform::RandomBytes(bytes)) return "0";
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

const std::string& Str(const Request& request, const char* name) {
  return request.args[name].get_ref<const std::string&>();
}

}  // namespace

Status StartMailModule(bridge::ModuleHost& host, std::optional<std::string> ca_file) {
  auto& module = host.Keep(std::make_unique<MailModule>());
  module.password_file = host.data_folder() / kMailPasswordFile;
  module.ca_file = std::move(ca_file);
  auto& commands = host.commands();

  commands.Add("mail_status", [&module](Request&, Respond respond) {
    struct stat info{};
    respond(Reply::Json({{"password", stat(module.password_file.c_str(), &info) == 0}}));
  });

  commands.Add("mail_set_password", {{"password", Param::Type::kString}}, [&module](Request& request, Respond respond) {
    auto& password = request.args["password"].get_ref<std::string&>();
    if (password.empty() || password.size() > kMaxField || !IsValidUtf8(password)) {
      respond(Reply::Fail("invalid input"));
      return;
    }
    auto blob = platform::Protect({reinterpret_cast<const std::uint8_t*>(password.data()), password.size()}, kMailEntropy);
    OPENSSL_cleanse(password.data(), password.size());
    if (!blob) {
      respond(Reply::Fail(blob.error()));
      return;
    }
    auto written = store::ReplaceFile(module.password_file, *blob, false);
    respond(written ? Reply::Json(nullptr) : Reply::Fail(written.error()));
  });

  commands.Add("mail_send",
               {{"host", Param::Type::kString},
                {"port", Param::Type::kInteger},
                {"security", Param::Type::kString},
                {"user", Param::Type::kString},
                {"from", Param::Type::kString},
                {"to", Param::Type::kString},
                {"subject", Param::Type::kString},
                {"text", Param::Type::kString},
                {"html", Param::Type::kString}},
               [&module](Request& request, Respond respond) {
                 SmtpAccount account;
                 account.host = Str(request, "host");
                 account.port = request.args["port"].get<int>();
                 const std::string& security = Str(request, "security");
                 account.security = security == "tls" ? Security::kTls : Security::kStartTls;
                 account.user = Str(request, "user");
                 MailMessage message{Str(request, "from"), Str(request, "to"), Str(request, "subject"),
                                     Str(request, "text"), Str(request, "html")};
                 bool ok = (security == "tls" || security == "starttls") && IsMailHost(account.host) &&
                           account.port >= 1 && account.port <= 65535 && !account.user.empty() &&
                           account.user.size() <= kMaxField && IsValidUtf8(account.user) &&
                           message.subject.size() <= kMaxField && message.text.size() <= kMaxText &&
                           message.html.size() <= kMaxText;
                 auto composed = ok ? ComposeMessage(message, std::chrono::system_clock::now(), HexToken())
                                    : Result<std::string>(Error{"invalid input"});
                 if (!composed) {
                   respond(Reply::Fail(composed.error()));
                   return;
                 }
                 module.worker.Post([&module, account = std::move(account), message = std::move(message),
                                     text = std::move(*composed), respond = std::move(respond)] {
                   auto blob = store::ReadWholeFile(module.password_file);
                   if (!blob || !blob->has_value()) {
                     respond(Reply::Fail("mail_no_password"));
                     return;
                   }
                   auto password = platform::Unprotect(**blob, kMailEntropy);
                   if (!password) {
                     respond(Reply::Fail("mail_no_password"));
                     return;
                   }
                   std::string_view secret(reinterpret_cast<const char*>(password->data()), password->size());
                   auto sent = SendMail(account, secret, message.from, message.to, text, module.ca_file);
                   OPENSSL_cleanse(password->data(), password->size());
                   respond(sent ? Reply::Json(nullptr) : Reply::Fail(sent.error()));
                 });
               });
  return Ok{};
}

}  // namespace qantel::mail
