#include "lan/plain_http.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "lan/lan_addresses.h"
#include "lan/lan_limits.h"

namespace qantel::lan {

Opening PeekOpening(int fd, int stop_fd, Clock::time_point until) {
  for (;;) {
    if (WaitSocket(fd, POLLIN, stop_fd, until) != Io::kOk) return Opening::kOther;
    unsigned char first = 0;
    ssize_t n = recv(fd, &first, 1, MSG_PEEK);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n != 1) return Opening::kOther;
    if (first == 0x16) return Opening::kTls;  // a TLS handshake record
    return first >= 'A' && first <= 'Z' ? Opening::kPlainHttp : Opening::kOther;
  }
}

Answer PlainHttpAnswer(std::uint32_t local) {
  std::string url = "https://" + DottedQuad(local) + ":" + std::to_string(kLanPort) + "/";
  return {301, "text/plain; charset=utf-8",
          "Qantel POS answers on this port over HTTPS only. Open " + url + "\n",
          std::pair<std::string, std::string>("Location", url)};
}

void SendPlain(int fd, int stop_fd, const Answer& answer, Clock::time_point until) {
  std::string bytes = SerializeAnswer(answer);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (WaitSocket(fd, POLLOUT, stop_fd, until) != Io::kOk) break;
    } else {
      break;
    }
  }
  DrainAndClose(fd, stop_fd);
}

}  // namespace qantel::lan
