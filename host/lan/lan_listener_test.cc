// The listener end to end, inside a private network namespace: real TLS
// clients (curl, OpenSSL, Chromium) against the real listener, relaying to a
// page stand-in that answers through lan_reply.
#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "assets/testing/asset_fixture.h"
#include "lan/certificates.h"
#include "lan/http_answer.h"
#include "lan/lan_service.h"
#include "lan/testing/fake_page.h"
#include "lan/testing/run.h"
#include "lan/testing/test_network.h"
#include "lan/testing/tls_client.h"
#include "common/testing/temp_dir.h"

namespace qantel::lan {
namespace {

using namespace std::chrono_literals;
using qantel::lan::testing::DeviceIp;
using qantel::lan::testing::FakePage;
using qantel::lan::testing::kLanIp;
using qantel::lan::testing::kPublicIp;
using qantel::lan::testing::Quote;
using qantel::lan::testing::Shell;
using qantel::lan::testing::TestClient;
using qantel::testing::ReadBytes;
using qantel::testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

const std::string kStartPage = "<!doctype html><title>Qantel</title><script src=\"/assets/app-1.js\"></script>";
// Posts to /api once loaded and shows the answer: the browser test's page.
const std::string kAppScript =
    "fetch('/api',{method:'POST',headers:{'content-type':'application/json'},"
    "body:'{\"op\":\"ping\"}'}).then(r=>r.text().then(t=>{document.title='api '+r.status+' '+t;}));";

std::size_t ThreadCount() {
  std::size_t n = 0;
  DIR* dir = opendir("/proc/self/task");
  while (dirent* e = readdir(dir)) n += e->d_name[0] != '.';
  closedir(dir);
  return n;
}

std::string Url(const std::string& path = "/") { return std::string("https://") + kLanIp + ":47800" + path; }

struct CurlReply {
  int status = 0;
  std::string head;
  std::string body;
};

class LanListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why = testing::EnterTestNetwork();
    if (!why.empty()) GTEST_SKIP() << why;
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    assets_.Add("/index.html", kStartPage);
    assets_.Add("/assets/app-1.js", kAppScript);
    threads_before_ = ThreadCount();
  }
  void TearDown() override {
    if (lan_) lan_->Stop();
    page_.reset();
    lan_.reset();
  }

  void StartLan(bool page_answers = true, LanOptions options = LanOptions()) {
    lan_ = std::make_unique<Lan>(assets_.table(), std::move(options));
    page_ = std::make_shared<FakePage>(*lan_, page_answers);
    auto info = lan_->Start(data_.path(), page_);
    ASSERT_TRUE(info) << info.error();
    info_ = *info;
    ca_der_ = ReadBytes(data_ / "lan-ca.crt");
    std::ofstream(data_ / "body-ok.json") << "{\"op\":\"ping\"}";
    ASSERT_EQ(Shell("openssl x509 -inform DER -in " + Quote(data_ / "lan-ca.crt") + " -out " +
                    Quote(data_ / "ca.pem"))
                  .status,
              0);
  }

  // curl over TLS 1.2 or 1.3 against the LAN address.
  CurlReply Curl(const std::string& args, const std::string& path, bool tls12) {
    std::string versions = tls12 ? "--tlsv1.2 --tls-max 1.2" : "--tlsv1.3 --tls-max 1.3";
    auto head = data_ / "head.txt";
    auto body = data_ / "body.bin";
    std::filesystem::remove(head);
    std::filesystem::remove(body);
    auto run = Shell("curl -sS --max-time 20 --path-as-is --cacert " + Quote(data_ / "ca.pem") +
                     " " + versions + " -D " + Quote(head) + " -o " + Quote(body) +
                     " -w '%{http_code}' " + args + " " + Quote(Url(path)));
    CurlReply reply;
    reply.status = std::atoi(run.output.c_str());
    std::ifstream h(head, std::ios::binary);
    reply.head.assign(std::istreambuf_iterator<char>(h), {});
    std::ifstream b(body, std::ios::binary);
    reply.body.assign(std::istreambuf_iterator<char>(b), {});
    return reply;
  }

  // Exact bytes over TLS; the whole answer back.
  std::string Exchange(const std::string& request, const std::string& source = "") {
    TestClient client(kLanIp, kLanPort, source);
    if (!client.Handshake(ca_der_)) return "";
    client.Send(request);
    return client.ReadAll();
  }

  TempDir config_;
  TempDir data_;
  assets::testing::AssetFixture assets_;
  std::unique_ptr<Lan> lan_;
  std::shared_ptr<FakePage> page_;
  LanInfo info_;
  Bytes ca_der_;
  std::size_t threads_before_ = 0;
};

std::string Header(const std::string& head, const std::string& name) {
  std::string key = "\r\n" + name + ": ";
  auto at = head.find(key);
  if (at == std::string::npos) return "<none>";
  at += key.size();
  return head.substr(at, head.find("\r\n", at) - at);
}

TEST_F(LanListenerTest, AnswersEveryCaseOverTls12And13) {
  StartLan();
  const std::string ca(ca_der_.begin(), ca_der_.end());
  std::string big_head = "-H " + Quote("x-pad: " + std::string(16384, 'a'));
  auto head_of = [](int custom) {
    std::string args = "-H 'User-Agent:' -H 'Accept:'";
    for (int i = 0; i < custom; ++i) args += " -H h" + std::to_string(i) + ":v";
    return args;
  };
  // The head curl sends with only Host: "GET / HTTP/1.1\r\nHost: 10.77.0.1:47800\r\n"
  // is 39 bytes; the pad header fills it to the size wanted.
  auto head_sized = [&](std::size_t size) {
    std::string fixed = "GET / HTTP/1.1\r\nHost: 10.77.0.1:47800\r\nx-pad: \r\n\r\n";
    return head_of(0) + " -H " + Quote("x-pad: " + std::string(size - fixed.size(), 'p'));
  };
  (void)big_head;
  std::string post = "-H 'Content-Type: application/json' --data-binary @" +
                     Quote(data_ / "body-ok.json");
  {
    std::ofstream(data_ / "max.json") << std::string(8388608, ' ');
    std::ofstream(data_ / "over.json") << std::string(8388609, ' ');
    std::ofstream(data_ / "latin1.json") << "{\"n\":\"\xe9\"}";
  }
  struct Case {
    std::string label, path, args;
    int status;
    std::string type, extra_name, extra_value;
    std::string body = "*";  // "*": not compared
  };
  const std::string kHtml = "text/html";
  const std::string kJson = "application/json";
  const std::vector<Case> cases = {
      {"start page", "/", "", 200, kHtml, "Cache-Control", "no-store", kStartPage},
      {"start page by name", "/index.html", "", 200, kHtml, "Cache-Control", "no-store", kStartPage},
      {"unknown path", "/pos/x.png", "", 200, kHtml, "Cache-Control", "no-store", kStartPage},
      {"hashed script", "/assets/app-1.js", "", 200, "text/javascript", "Cache-Control",
       "public, max-age=31536000, immutable", kAppScript},
      {"certificate with a query", "/qantel-ca.crt?download=1", "", 200,
       "application/x-x509-ca-cert", "Content-Disposition", "attachment; filename=\"qantel-ca.crt\"",
       ca},
      {"certificate with two slashes", "//qantel-ca.crt", "", 200, kHtml, "Cache-Control",
       "no-store", kStartPage},
      {"parent segment", "/assets/../index.html", "", 404, "text/plain", "", "", ""},
      {"api", "/api", post, 200, kJson, "Cache-Control", "no-store"},
      {"api with a charset", "/api",
       "-H 'Content-Type: application/json; charset=utf-8' --data-binary '{}'", 200, kJson,
       "Cache-Control", "no-store"},
      {"api in capitals", "/api", "-H 'Content-Type: Application/JSON' --data-binary '{}'", 415,
       kJson, "", "", "{\"error\":\"invalid\"}"},
      {"api without a length", "/api", "-X POST -H 'Content-Type: application/json'", 413, kJson,
       "", "", "{\"error\":\"invalid\"}"},
      {"api at the largest body", "/api",
       "-H 'Content-Type: application/json' -H 'Expect:' --data-binary @" + Quote(data_ / "max.json"),
       200, kJson, "Cache-Control", "no-store"},
      {"api over the largest body", "/api",
       "-H 'Content-Type: application/json' -H 'Expect:' --data-binary @" + Quote(data_ / "over.json"),
       413, kJson, "", "", "{\"error\":\"invalid\"}"},
      {"api from its own origin", "/api", post + " -H 'Origin: https://10.77.0.1:47800'", 200,
       kJson, "Cache-Control", "no-store"},
      {"api from another origin", "/api", post + " -H 'Origin: https://shop.example'", 403, kJson,
       "", "", "{\"error\":\"forbidden\"}"},
      {"api body not UTF-8", "/api",
       "-H 'Content-Type: application/json' --data-binary @" + Quote(data_ / "latin1.json"), 400,
       kJson, "", "", "{\"error\":\"invalid\"}"},
      {"head of 16384 bytes", "/", head_sized(16384), 200, kHtml, "Cache-Control", "no-store",
       kStartPage},
      {"head of 16385 bytes", "/", head_sized(16385), 431, "text/plain", "", "", ""},
      {"48 headers", "/", head_of(47), 200, kHtml, "Cache-Control", "no-store", kStartPage},
      {"49 headers", "/", head_of(48), 400, "text/plain", "", "", ""},
      {"TRACE", "/", "-X TRACE", 405, "text/plain", "", "", ""},
      {"POST elsewhere", "/apis", "-X POST", 405, "text/plain", "", "", ""},
  };
  for (bool tls12 : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label + (tls12 ? " (TLS 1.2)" : " (TLS 1.3)"));
      CurlReply r = Curl(c.args, c.path, tls12);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.head.substr(0, r.head.find("\r\n")),
                "HTTP/1.1 " + std::to_string(c.status) + " " + std::string(ReasonPhrase(c.status)));
      EXPECT_EQ(Header(r.head, "Content-Type"), c.type);
      EXPECT_EQ(Header(r.head, "Content-Length"), std::to_string(r.body.size()));
      EXPECT_EQ(Header(r.head, "Content-Security-Policy"), kLanCsp);
      if (!c.extra_name.empty()) EXPECT_EQ(Header(r.head, c.extra_name), c.extra_value);
      if (c.body != "*") EXPECT_EQ(r.body, c.body);
    }
  }
  // The relayed bodies reached the page unchanged, the largest one whole.
  bool saw_largest = false;
  for (const auto& m : page_->messages()) saw_largest |= m["body"].get<std::string>().size() == 8388608;
  EXPECT_TRUE(saw_largest);
}

TEST_F(LanListenerTest, SpeaksOnlyTls12And13WithAeadSuites) {
  StartLan();
  auto connect = [&](const std::string& options) {
    return Shell("echo | timeout 10 openssl s_client -connect 10.77.0.1:47800 -CAfile " +
                 Quote(data_ / "ca.pem") + " -verify_return_error " + options);
  };
  EXPECT_EQ(connect("-tls1_3").status, 0);
  auto tls12 = connect("-tls1_2");
  EXPECT_EQ(tls12.status, 0) << tls12.output;
  EXPECT_NE(tls12.output.find("ECDHE-ECDSA-AES256-GCM-SHA384"), std::string::npos);
  EXPECT_NE(connect("-tls1_1 -cipher DEFAULT@SECLEVEL=0").status, 0);
  EXPECT_NE(connect("-tls1_2 -cipher ECDHE-ECDSA-AES128-SHA256").status, 0);  // CBC
  EXPECT_NE(connect("-tls1_2 -curves secp521r1").status, 0);
  // No ALPN protocol is chosen.
  EXPECT_NE(connect("-tls1_3 -alpn h2,http/1.1").output.find("No ALPN negotiated"), std::string::npos);
}

TEST_F(LanListenerTest, WritesTheHeadInItsFixedOrder) {
  StartLan();
  std::string answer = Exchange("GET /assets/app-1.js HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(answer, "HTTP/1.1 200 OK\r\n"
                    "Content-Type: text/javascript\r\n"
                    "Content-Length: " + std::to_string(kAppScript.size()) + "\r\n"
                    "Connection: close\r\n"
                    "Content-Security-Policy: " + std::string(kLanCsp) + "\r\n"
                    "X-Content-Type-Options: nosniff\r\n"
                    "Referrer-Policy: no-referrer\r\n"
                    "Cache-Control: public, max-age=31536000, immutable\r\n"
                    "\r\n" + kAppScript);
  // A malformed head gets the bare answer with no extra header.
  EXPECT_EQ(Exchange("GET / HTTP/1.1\r\nbad header\r\n\r\n"),
            "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
            "Connection: close\r\nContent-Security-Policy: " + std::string(kLanCsp) + "\r\n"
            "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n\r\n");
}

// A body refused by its length is answered from the head, while the client
// is still sending it, and the client still reads that answer.
TEST_F(LanListenerTest, RefusedBodyStillGetsItsAnswer) {
  StartLan();
  TestClient client(kLanIp, kLanPort);
  ASSERT_TRUE(client.Handshake(ca_der_));
  ASSERT_TRUE(client.Send(
      "POST /api HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 8388609\r\n\r\n"));
  std::string chunk(65536, ' ');
  for (int i = 0; i < 48; ++i) {  // 3 MiB of the body
    if (!client.Send(chunk)) break;
  }
  std::string answer = client.ReadAll(5s);
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 413 Content Too Large");
  EXPECT_TRUE(page_->messages().empty());
}

TEST_F(LanListenerTest, RelaysToThePageAndBack) {
  StartLan();
  EXPECT_EQ(info_.urls, std::vector<std::string>{"https://10.77.0.1:47800"});
  EXPECT_EQ(info_.fingerprint, CaFingerprint(ca_der_));
  std::int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
  std::string body = "{\"op\":\"boot\",\"arg\":{\"name\":\"\xd8\xa8\"}}";
  auto request = [&](const std::string& device) {
    return "POST /api HTTP/1.1\r\nHost: 10.77.0.1:47800\r\nContent-Type: application/json\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\nx-device: " + device +
           "\r\nX-Session: s-1\r\n\r\n" + body + "ignored tail";
  };
  std::string first = Exchange(request("dev-1"));
  std::string second = Exchange(request(std::string(129, 'd')));
  ASSERT_TRUE(page_->WaitFor(2));
  auto messages = page_->messages();
  EXPECT_EQ(messages[0]["id"], 0);
  EXPECT_EQ(messages[1]["id"], 1);
  EXPECT_EQ(messages[0]["device"], "dev-1");
  EXPECT_EQ(messages[1]["device"], "");  // 129 bytes
  EXPECT_EQ(messages[0]["session"], "s-1");
  EXPECT_EQ(messages[0]["body"], body);
  EXPECT_GE(messages[0]["posted"].get<std::int64_t>(), before);
  EXPECT_LE(messages[0]["posted"].get<std::int64_t>(), before + 5000);
  EXPECT_EQ(messages[0]["peer"], kLanIp);  // this test's client connects from the station itself
  EXPECT_EQ(messages[0].size(), 6u);
  EXPECT_NE(first.find("HTTP/1.1 200 OK\r\n"), std::string::npos);
  EXPECT_NE(first.find("\r\nCache-Control: no-store\r\n"), std::string::npos);
  auto answer = nlohmann::json::parse(first.substr(first.find("\r\n\r\n") + 4));
  EXPECT_EQ(answer["body"], body);
  EXPECT_EQ(answer["device"], "dev-1");
}

TEST_F(LanListenerTest, StrictAboutHeadsAndHelpfulAboutPlainHttp) {
  StartLan();
  // Plain HTTP to the port: pointed to the HTTPS address, not reset.
  TestClient plain(kLanIp, kLanPort);
  ASSERT_TRUE(plain.Send("GET /pos HTTP/1.1\r\nHost: 10.77.0.1:47800\r\n\r\n"));
  std::string pointed = plain.ReadAll(5s);
  EXPECT_EQ(pointed.substr(0, pointed.find("\r\n")), "HTTP/1.1 301 Moved Permanently");
  EXPECT_EQ(Header(pointed, "Location"), "https://10.77.0.1:47800/");
  EXPECT_NE(pointed.find("\r\n\r\nQantel POS answers on this port over HTTPS only. Open https://10.77.0.1:47800/\n"),
            std::string::npos);
  auto browser = Shell("curl -sS --max-time 10 -o /dev/null -w '%{http_code} %{redirect_url}' http://10.77.0.1:47800/");
  EXPECT_EQ(browser.output, "301 https://10.77.0.1:47800/");

  // Lines ending in LF alone: refused at once, not after the 15 s read timeout.
  auto began = std::chrono::steady_clock::now();
  std::string bare = Exchange("GET / HTTP/1.1\nHost: 10.77.0.1:47800\n\n");
  EXPECT_EQ(bare.substr(0, bare.find("\r\n")), "HTTP/1.1 400 Bad Request");
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);

  // Two lengths that disagree never reach the page.
  std::string doubled = Exchange(
      "POST /api HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
      "Content-Length: 12\r\n\r\n{}{\"op\":\"x\"}");
  EXPECT_EQ(doubled.substr(0, doubled.find("\r\n")), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(doubled.substr(doubled.find("\r\n\r\n") + 4), "{\"error\":\"invalid\"}");
  EXPECT_TRUE(page_->messages().empty());

  // The device's own address travels with its request.
  EXPECT_NE(Exchange("POST /api HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
                     DeviceIp(3)).find("200 OK"), std::string::npos);
  ASSERT_TRUE(page_->WaitFor(1));
  EXPECT_EQ(page_->messages()[0]["peer"], DeviceIp(3));
}

TEST_F(LanListenerTest, PageStatusAndLateOrBadReplies) {
  StartLan(false);
  std::thread device([&] {
    std::string answer = Exchange(
        "POST /api HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 422 Unprocessable Content");
    EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), "{\"error\":\"x\",\"params\":{}}");
  });
  ASSERT_TRUE(page_->WaitFor(1));
  std::uint64_t id = page_->messages()[0]["id"];
  EXPECT_FALSE(lan_->Reply(id, 600, "{}"));
  EXPECT_FALSE(lan_->Reply(id, 199, "{}"));
  EXPECT_EQ(lan_->pending_count(), 1u);  // a bad status leaves it waiting
  EXPECT_TRUE(lan_->Reply(id, 422, "{\"error\":\"x\",\"params\":{}}"));
  device.join();
  // A second answer, or one for an id never sent, changes nothing.
  EXPECT_TRUE(lan_->Reply(id, 200, "{}"));
  EXPECT_TRUE(lan_->Reply(12345, 200, "{}"));
  EXPECT_EQ(lan_->pending_count(), 0u);
}

TEST_F(LanListenerTest, APageThatNeverAnswersGivesLanBusyAfter30Seconds) {
  StartLan(false);
  auto started = std::chrono::steady_clock::now();
  std::string answer =
      Exchange("POST /api HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), "{\"error\":\"lan_busy\"}");
  EXPECT_NE(answer.find("\r\nCache-Control: no-store\r\n"), std::string::npos);
  EXPECT_GE(waited, 30s);
  // Too late now: the reply has nothing to go to.
  EXPECT_TRUE(lan_->Reply(page_->messages()[0]["id"], 200, "{}"));
  EXPECT_EQ(lan_->pending_count(), 0u);
}

TEST_F(LanListenerTest, SecondStartKeepsTheListenerAndTakesOverTheRelay) {
  StartLan(false);
  auto takeover = std::make_shared<FakePage>(*lan_, true);
  auto again = lan_->Start(data_.path(), takeover);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->urls, info_.urls);
  EXPECT_EQ(again->fingerprint, info_.fingerprint);
  std::string answer =
      Exchange("POST /api HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
  EXPECT_EQ(takeover->messages().size(), 1u);
  EXPECT_TRUE(page_->messages().empty());
  lan_->Stop();
}

TEST_F(LanListenerTest, StopAndStartAgain) {
  StartLan();
  Bytes first_server;
  lan_->Stop();
  lan_->Stop();  // harmless when stopped
  EXPECT_FALSE(TestClient(kLanIp, kLanPort).connected());
  auto info = lan_->Start(data_.path(), page_);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->fingerprint, info_.fingerprint);
  EXPECT_EQ(ReadBytes(data_ / "lan-ca.crt"), ca_der_);
  EXPECT_NE(Exchange("GET / HTTP/1.1\r\n\r\n").find("200 OK"), std::string::npos);
}

TEST_F(LanListenerTest, PortTakenGivesPortBusy) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kLanPort);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  Lan lan(assets_.table());
  auto page = std::make_shared<FakePage>(lan, true);
  auto started = lan.Start(data_.path(), page);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "port_busy");
  EXPECT_FALSE(lan.running());
  close(fd);
  EXPECT_TRUE(lan.Start(data_.path(), page));
  lan.Stop();
}

TEST_F(LanListenerTest, ServesOnlyTheLanAddresses) {
  StartLan();
  // The same listener reached through loopback or a public address of this
  // machine closes at once, before any handshake.
  TestClient loopback("127.0.0.1", kLanPort);
  TestClient public_address(kPublicIp, kLanPort);
  ASSERT_TRUE(loopback.connected() && public_address.connected());
  EXPECT_TRUE(loopback.ClosedWithin(2s));
  EXPECT_TRUE(public_address.ClosedWithin(2s));
  EXPECT_NE(Exchange("GET / HTTP/1.1\r\n\r\n").find("200 OK"), std::string::npos);
  // Stopping still wakes the listener.
  lan_->Stop();
  EXPECT_FALSE(TestClient(kLanIp, kLanPort).connected());
}

TEST_F(LanListenerTest, ConnectionLimitsPerDeviceAndInAll) {
  StartLan();
  std::vector<std::unique_ptr<TestClient>> held;
  auto hold = [&](const std::string& source) {
    held.push_back(std::make_unique<TestClient>(kLanIp, kLanPort, source));
    return held.back().get();
  };
  // One device: 8 connections served, the 9th closed at once.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(hold(DeviceIp(0))->connected());
  TestClient ninth(kLanIp, kLanPort, DeviceIp(0));
  EXPECT_TRUE(ninth.ClosedWithin(2s));
  EXPECT_FALSE(held[0]->ClosedWithin(300ms));
  // Another device is still served meanwhile (one whose own count the holds
  // below never share, so its ending connection cannot crowd them).
  EXPECT_NE(Exchange("GET / HTTP/1.1\r\n\r\n", DeviceIp(9)).find("200 OK"), std::string::npos);

  // 64 in all from 8 devices; the 65th, from a ninth device, is closed.
  for (int d = 1; d < 8; ++d) {
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(hold(DeviceIp(d))->connected());
  }
  TestClient over(kLanIp, kLanPort, DeviceIp(8));
  EXPECT_TRUE(over.ClosedWithin(2s));
  // Room again once one ends.
  held.pop_back();
  for (int tries = 0; tries < 50; ++tries) {
    std::string answer = Exchange("GET / HTTP/1.1\r\n\r\n", DeviceIp(9));
    if (!answer.empty()) {
      EXPECT_NE(answer.find("200 OK"), std::string::npos);
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
  ADD_FAILURE() << "no connection served after one ended";
}

TEST_F(LanListenerTest, TricklingClientsAreCutByTheDeadlines) {
  LanOptions options;
  options.io_timeout = 1000ms;  // head deadline 2 s; body grace 1 s
  StartLan(true, options);
  auto trickle = [&](const std::string& start, const std::string& drip) {
    TestClient client(kLanIp, kLanPort);
    EXPECT_TRUE(client.Handshake(ca_der_));
    client.Send(start);
    auto began = std::chrono::steady_clock::now();
    // Each byte well inside the per-read timeout.
    while (std::chrono::steady_clock::now() - began < 10s && client.Send(drip)) {
      if (client.EndedWithin(300ms)) break;
    }
    return std::chrono::steady_clock::now() - began;
  };
  // The head, a byte every 300 ms: cut at the head's deadline.
  auto head_cut = trickle("GET / HTTP/1.1\r\n", "x");
  EXPECT_LT(head_cut, 4s);
  // The body of 1 MiB, a byte every 300 ms: cut by the minimum pace.
  auto body_cut = trickle(
      "POST /api HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 1048576\r\n\r\n", "x");
  EXPECT_LT(body_cut, 4s);
  EXPECT_TRUE(page_->messages().empty());
  // An honest client on the same listener is served.
  EXPECT_NE(Exchange("GET / HTTP/1.1\r\n\r\n").find("200 OK"), std::string::npos);
}

TEST_F(LanListenerTest, StopAnswersWaitingRequestsAndLeavesNoThread) {
  StartLan(false);
  std::vector<std::string> answers(3);
  std::vector<std::thread> devices;
  for (int i = 0; i < 3; ++i) {
    devices.emplace_back([&, i] {
      answers[i] = Exchange(
          "POST /api HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}",
          DeviceIp(i));
    });
  }
  ASSERT_TRUE(page_->WaitFor(3));
  // Also one in the handshake and one half-way through its head.
  TestClient silent(kLanIp, kLanPort);
  TestClient partial(kLanIp, kLanPort);
  ASSERT_TRUE(partial.Handshake(ca_der_));
  partial.Send("GET / HTT");
  std::this_thread::sleep_for(200ms);

  auto began = std::chrono::steady_clock::now();
  lan_->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);
  for (auto& d : devices) d.join();
  for (const std::string& a : answers) {
    EXPECT_EQ(a.substr(0, a.find("\r\n")), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(a.substr(a.find("\r\n\r\n") + 4), "{\"error\":\"lan_busy\"}");
  }
  EXPECT_TRUE(silent.ClosedWithin(1s));
  EXPECT_EQ(partial.ReadAll(1s), "");
  EXPECT_FALSE(partial.timed_out());
  EXPECT_EQ(lan_->pending_count(), 0u);
  EXPECT_EQ(ThreadCount(), threads_before_);
}

TEST_F(LanListenerTest, ChromiumTrustingTheCaLoadsThePageAndReachesTheApi) {
  if (Shell("command -v chromium").status != 0) GTEST_SKIP() << "chromium is not installed";
  StartLan();
  TempDir home;
  std::string nss = "sql:" + (home / ".pki/nssdb").string();
  std::filesystem::create_directories(home / ".pki/nssdb");
  auto trust = Shell("certutil -d " + Quote(nss) + " -N --empty-password && certutil -d " +
                     Quote(nss) + " -A -t C,, -n 'Qantel LAN' -i " + Quote(data_ / "ca.pem"));
  ASSERT_EQ(trust.status, 0) << trust.output;
  std::string chromium = "env HOME=" + Quote(home.path()) +
                         " chromium --headless=new --no-sandbox --disable-gpu --no-first-run"
                         " --user-data-dir=" + Quote(home / "profile") +
                         " --virtual-time-budget=20000 --dump-dom " + Quote(Url("/"));
  auto loaded = Shell("timeout 60 " + chromium);
  EXPECT_NE(loaded.output.find("<title>api 200 "), std::string::npos) << loaded.output;
  EXPECT_EQ(loaded.output.find("ERR_CERT"), std::string::npos) << loaded.output;
  ASSERT_FALSE(page_->messages().empty());
  EXPECT_EQ(page_->messages().back()["body"], "{\"op\":\"ping\"}");

  // Without the CA the browser refuses the page.
  TempDir stranger;
  auto refused = Shell("timeout 60 env HOME=" + Quote(stranger.path()) +
                       " chromium --headless=new --no-sandbox --disable-gpu --no-first-run"
                       " --user-data-dir=" + Quote(stranger / "profile") + " --dump-dom " +
                       Quote(Url("/")));
  EXPECT_EQ(refused.output.find("<title>Qantel</title>"), std::string::npos);
}

TEST(LanServiceTest, NoPrivateAddressGivesNoLan) {
  TempDir data;
  LanOptions options;
  // Public, loopback, link-local, carrier-grade NAT and a near miss of 172.16/12.
  options.interface_addresses = [] {
    return std::vector<platform::InterfaceAddress>{{0x08080808}, {0x7F000001}, {0xA9FE0101}, {0x64400001}, {0xAC200001}};
  };
  Lan lan({}, options);
  auto started = lan.Start(data.path(), nullptr);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "no_lan");
  EXPECT_FALSE(lan.running());
  EXPECT_TRUE(std::filesystem::is_empty(data.path()));
}

}  // namespace
}  // namespace qantel::lan
