#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/testing/temp_dir.h"
#include "mail/mail_message.h"
#include "mail/smtp_send.h"

namespace qantel::mail {
namespace {

namespace fs = std::filesystem;
using qantel::testing::TempDir;

// Debian's python3-aiosmtpd with STARTTLS on a certificate of a CA made for
// the test (FOLDER/ca.pem), user "shop@example.om", password "app-pass-1".
class SmtpServer {
 public:
  explicit SmtpServer(const fs::path& folder) : folder_(folder) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::string script = std::string(QANTEL_SOURCE_DIR) + "/mail/testing/smtp_server.py";
      execl("/usr/bin/python3", "python3", script.c_str(), folder.c_str(), "shop@example.om", "app-pass-1", nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    FILE* from = fdopen(out[0], "r");
    char line[64] = {};
    if (from && std::fgets(line, sizeof line, from) && std::sscanf(line, "PORT %d", &port_) == 1) ready_ = true;
    if (from) std::fclose(from);
  }
  ~SmtpServer() {
    if (stdin_ >= 0) close(stdin_);  // the server ends when its stdin closes
    if (pid_ > 0) {
      int status;
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(50000);
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  bool ready() const { return ready_; }
  int port() const { return port_; }
  std::string ca() const { return (folder_ / "ca.pem").string(); }
  std::string Received(int n, const char* extension = "eml") const {
    std::ifstream in(folder_ / ("mail-" + std::to_string(n) + "." + extension));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
  bool ready_ = false;
};

std::string Decode64(const std::string& text) {
  static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int bits = 0;
  std::uint32_t value = 0;
  for (char c : text) {
    auto at = kDigits.find(c);
    if (at == std::string::npos) continue;
    value = (value << 6) | static_cast<std::uint32_t>(at);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

const MailMessage kMessage{"shop@example.om", "owner@example.om", "ملخص اليوم · Daily summary",
                           "المبيعات 12.500 ر.ع.\nSales 12.500 OMR", "<p dir=\"rtl\">المبيعات 12.500</p>"};

TEST(MailMessageTest, PartsCarryTheTextsAndNoAddressCanAddAHeader) {
  auto text = ComposeMessage(kMessage, std::chrono::system_clock::time_point{}, "abc123").value();
  EXPECT_NE(text.find("From: <shop@example.om>\r\n"), std::string::npos);
  EXPECT_NE(text.find("To: <owner@example.om>\r\n"), std::string::npos);
  EXPECT_NE(text.find("Subject: =?UTF-8?B?" + Base64(kMessage.subject) + "?=\r\n"), std::string::npos);
  EXPECT_NE(text.find("Date: Thu, 01 Jan 1970 00:00:00 +0000\r\n"), std::string::npos);
  auto plain = text.find("text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n");
  auto html = text.find("text/html; charset=UTF-8");
  ASSERT_NE(plain, std::string::npos);
  ASSERT_NE(html, std::string::npos);
  EXPECT_NE(Decode64(text.substr(plain, html - plain).substr(60)).find(kMessage.text), std::string::npos);

  for (const char* bad : {"shop@example.om\r\nBcc: all@example.om", "no-at-sign", "<shop@example.om>",
                          "a@example.om,b@example.om", "two@@example.om", "@example.om", "shop@"}) {
    MailMessage m = kMessage;
    m.to = bad;
    EXPECT_FALSE(ComposeMessage(m, {}, "t")) << bad;
    m = kMessage;
    m.from = bad;
    EXPECT_FALSE(ComposeMessage(m, {}, "t")) << bad;
  }
  EXPECT_EQ(Base64("Ma"), "TWE=");
  EXPECT_EQ(Base64("Man"), "TWFu");
}

class SmtpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.ready()) GTEST_SKIP() << "python3-aiosmtpd did not start";
  }
  Status Send(const std::string& password, std::optional<std::string> ca, int port = 0) {
    SmtpAccount account{"localhost", port ? port : server_.port(), Security::kStartTls, "shop@example.om"};
    auto text = ComposeMessage(kMessage, std::chrono::system_clock::now(), "t1").value();
    return SendMail(account, password, kMessage.from, kMessage.to, text, ca);
  }
  TempDir folder_;
  SmtpServer server_{folder_.path()};
};

TEST_F(SmtpTest, AMessageArrivesOverStartTlsWithTheAccountsLogin) {
  ASSERT_TRUE(Send("app-pass-1", server_.ca())) << "sent";
  EXPECT_EQ(server_.Received(1, "rcpt"), "owner@example.om");
  std::string mail = server_.Received(1);
  auto plain = mail.find("Content-Transfer-Encoding: base64");
  ASSERT_NE(plain, std::string::npos);
  EXPECT_NE(Decode64(mail.substr(plain + 33, mail.find("--", plain) - plain - 33)).find("Sales 12.500 OMR"),
            std::string::npos);
}

TEST_F(SmtpTest, FailuresSayWhatWentWrong) {
  auto wrong = Send("wrong-pass", server_.ca());
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), kMailLogin);
  // The system's authorities do not know the test CA: the certificate is refused.
  auto untrusted = Send("app-pass-1", std::nullopt);
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error(), kMailCertificate);
  auto closed = Send("app-pass-1", server_.ca(), 1);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), kMailUnreachable);
  EXPECT_TRUE(server_.Received(1).empty()) << "nothing was delivered";
}

}  // namespace
}  // namespace qantel::mail
