// The LAN listener's benchmark tool (bench/lan.bench.sh drives it).
//
//   lan_bench serve DIR   runs the LAN service with DIR as its data folder
//                         and a page that answers every relay at once;
//                         writes DIR/ca.pem, a second server certificate of
//                         the same CA for nginx (DIR/nginx-chain.pem,
//                         DIR/nginx-key.pem) and DIR/www/small.css; prints
//                         "ready" and serves until stdin closes.
//   lan_bench load IP PORT file|api CLIENTS SECONDS CA_PEM RESUME PREFIX
//                         CLIENTS threads from the 16 source addresses
//                         PREFIX10 to PREFIX25, one request per new TLS
//                         connection, for SECONDS; RESUME=1 resumes each
//                         thread's last session. Prints requests per second
//                         and the median and 99th percentile latency.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include "assets/testing/asset_fixture.h"
#include "lan/certificates.h"
#include "lan/lan_addresses.h"
#include "lan/lan_service.h"
#include "platform/interfaces.h"

namespace {

using namespace qantel;
using Clock = std::chrono::steady_clock;

const std::string kSmallCss(1024, 'a');

// The page: answers each relay message from its own thread, as the main
// window's page answers from the UI thread.
class AnsweringPage : public bridge::Channel {
 public:
  explicit AnsweringPage(lan::Lan& lan) : lan_(lan), thread_([this] { Run(); }) {}
  ~AnsweringPage() override {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ready_.notify_all();
    thread_.join();
  }
  void Post(nlohmann::json message) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(message.get<std::string>());
    ready_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [&] { return done_ || !queue_.empty(); });
      if (done_) return;
      std::string text = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      auto id = nlohmann::json::parse(text)["id"].get<std::uint64_t>();
      (void)lan_.Reply(id, 200, "{\"result\":\"pong\"}");
      lock.lock();
    }
  }
  lan::Lan& lan_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> queue_;
  bool done_ = false;
  std::thread thread_;
};

void WritePem(const std::filesystem::path& path, const std::vector<std::vector<std::uint8_t>>& ders) {
  std::ofstream out(path);
  for (const auto& der : ders) {
    const unsigned char* in = der.data();
    X509* cert = d2i_X509(nullptr, &in, static_cast<long>(der.size()));
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data;
    long n = BIO_get_mem_data(bio, &data);
    out.write(data, n);
    BIO_free(bio);
    X509_free(cert);
  }
}

int Serve(const std::filesystem::path& dir) {
  assets::testing::AssetFixture fixture;
  fixture.Add("/index.html", "<!doctype html><title>bench</title>");
  fixture.Add("/small.css", kSmallCss);
  lan::Lan lan(fixture.table());
  auto page = std::make_shared<AnsweringPage>(lan);
  auto info = lan.Start(dir, page);
  if (!info) {
    std::cerr << "lan_start: " << info.error() << "\n";
    return 1;
  }
  // nginx gets its own server key and certificate from the same CA.
  auto addresses = lan::LanAddressList(platform::InterfaceAddressesV4());
  auto other = lan::PrepareLanCertificates(dir, addresses);
  if (!other) return 1;
  WritePem(dir / "ca.pem", {other->ca_der});
  WritePem(dir / "nginx-chain.pem", other->server_chain);
  {
    const unsigned char* in = other->server_key.bytes().data();
    EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &in, static_cast<long>(other->server_key.bytes().size()));
    FILE* f = std::fopen((dir / "nginx-key.pem").c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    EVP_PKEY_free(key);
  }
  std::filesystem::create_directories(dir / "www");
  std::ofstream(dir / "www/small.css") << kSmallCss;
  std::cout << "ready " << info->urls[0] << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  lan.Stop();
  return 0;
}

// Client threads spread over the device addresses, as many devices would be
// (the listener serves at most 8 connections per device).
int Load(const std::string& ip, int port, const std::string& kind, int clients, int seconds,
         const std::string& ca_pem, bool resume, const std::string& source_prefix) {
  std::signal(SIGPIPE, SIG_IGN);
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_load_verify_locations(ctx, ca_pem.c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT);
  std::string host = ip + ":" + std::to_string(port);
  std::string request =
      kind == "api"
          ? "POST /api HTTP/1.1\r\nHost: " + host +
                "\r\nContent-Type: application/json\r\nContent-Length: 13\r\n\r\n{\"op\":\"ping\"}"
          : "GET /small.css HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, ip.c_str(), &to.sin_addr);

  std::atomic<bool> stop{false};
  std::atomic<long> failures{0}, resumed{0};
  std::mutex merge;
  std::vector<double> latencies;
  std::vector<std::thread> threads;
  auto started = Clock::now();
  for (int c = 0; c < clients; ++c) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, (source_prefix + std::to_string(10 + c % 16)).c_str(), &from.sin_addr);
    threads.emplace_back([&, from] {
      std::vector<double> mine;
      SSL_SESSION* session = nullptr;
      char buffer[16384];
      while (!stop.load()) {
        auto t0 = Clock::now();
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        bool ok = bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
                  connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        if (resume && session) SSL_set_session(ssl, session);
        ok = ok && SSL_connect(ssl) == 1;
        std::size_t n = 0;
        ok = ok && SSL_write_ex(ssl, request.data(), request.size(), &n) == 1;
        std::string answer;
        while (ok && SSL_read_ex(ssl, buffer, sizeof buffer, &n) == 1) answer.append(buffer, n);
        ok = ok && answer.starts_with("HTTP/1.1 200");
        if (ok) {
          if (SSL_session_reused(ssl)) resumed++;
          mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());

        } else {
          failures++;
        }
        // A session left without a closing alert is not resumable.
        if (ok) SSL_shutdown(ssl);
        if (ok && resume) {
          if (session) SSL_SESSION_free(session);
          session = SSL_get1_session(ssl);
        }
        SSL_free(ssl);
        close(fd);
        ERR_clear_error();
      }
      if (session) SSL_SESSION_free(session);
      std::lock_guard lock(merge);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  stop = true;
  for (auto& t : threads) t.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) {
    return latencies.empty() ? 0.0 : latencies[static_cast<std::size_t>(q * (latencies.size() - 1))];
  };
  std::printf("requests=%zu rps=%.0f median_ms=%.3f p99_ms=%.3f failures=%ld resumed=%ld\n",
              latencies.size(), latencies.size() / elapsed, at(0.5), at(0.99), failures.load(),
              resumed.load());
  SSL_CTX_free(ctx);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "serve") return Serve(args[1]);
  if (args.size() == 9 && args[0] == "load") {
    return Load(args[1], std::stoi(args[2]), args[3], std::stoi(args[4]), std::stoi(args[5]),
                args[6], args[7] == "1", args[8]);
  }
  std::cerr << "usage: lan_bench serve DIR | load IP PORT file|api CLIENTS SECONDS CA_PEM RESUME "
               "SOURCE_PREFIX\n";
  return 2;
}
