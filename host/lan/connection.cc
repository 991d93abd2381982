#include "lan/connection.h"

#include <algorithm>

#include <unistd.h>

#include "common/utf8.h"
#include "lan/http_head.h"
#include "lan/lan_addresses.h"
#include "lan/plain_http.h"
#include "lan/routes.h"

namespace qantel::lan {
namespace {

using std::chrono::milliseconds;

constexpr std::size_t kHeadPiece = 4096;
constexpr std::size_t kBodyPiece = 65536;

milliseconds AtMinimumPace(std::size_t bytes) {
  return milliseconds(bytes * 1000 / kMinBodyBytesPerSecond);
}

void Send(TlsStream& stream, const Answer& answer) {
  if (stream.Write(SerializeAnswer(answer)) == Io::kOk) stream.Finish();
}

}  // namespace

Clock::time_point BodyDeadline(Clock::time_point accepted, Clock::time_point head_done,
                               std::size_t received, std::size_t length,
                               milliseconds io_timeout) {
  Clock::time_point paced = head_done + io_timeout + AtMinimumPace(received + 1);
  Clock::time_point whole = accepted + 2 * io_timeout + AtMinimumPace(length);
  return std::min(paced, whole);
}

void ServeConnection(int fd, std::uint32_t local, std::uint32_t source, const ServeContext& context) {
  Clock::time_point accepted = Clock::now();
  // The handshake and the head, within the head's deadline however the
  // bytes trickle in.
  Clock::time_point head_deadline = accepted + 2 * context.io_timeout;
  Clock::time_point first_wait = std::min(head_deadline, accepted + context.io_timeout);
  switch (PeekOpening(fd, context.stop_fd, first_wait)) {
    case Opening::kTls:
      break;
    case Opening::kPlainHttp:
      return SendPlain(fd, context.stop_fd, PlainHttpAnswer(local), first_wait);
    case Opening::kOther:
      close(fd);
      return;
  }
  TlsStream stream(context.tls, fd, context.stop_fd, context.io_timeout);
  if (!stream.ok()) return;

  std::string buffer;
  HeadScan scan = ScanHead(buffer);
  while (scan.state == HeadState::kIncomplete) {
    std::size_t searched = buffer.size();
    if (stream.Read(buffer, kHeadPiece, head_deadline) != Io::kOk) return;
    scan = ScanHead(buffer, searched);
  }
  if (scan.state == HeadState::kTooLarge) return Send(stream, EmptyAnswer(431));
  if (scan.state == HeadState::kMalformed) return Send(stream, EmptyAnswer(400));
  auto parsed = ParseHead(std::string_view(buffer).substr(0, scan.length));
  if (auto* fault = std::get_if<HeadFault>(&parsed)) {
    return Send(stream, EmptyAnswer(*fault == HeadFault::kTooLarge ? 431 : 400));
  }
  const RequestHead& head = std::get<RequestHead>(parsed);

  switch (RouteOf(head)) {
    case Route::kNotAllowed:
      return Send(stream, EmptyAnswer(405));
    case Route::kFile:
      return Send(stream, FileRoute(head.path, context.ca_der, context.assets));
    case Route::kApi:
      break;
  }
  auto checked = CheckApiHead(head);
  if (auto* refusal = std::get_if<Answer>(&checked)) return Send(stream, *refusal);
  std::size_t length = std::get<std::size_t>(checked);

  Clock::time_point head_done = Clock::now();
  std::string body = buffer.substr(scan.length, length);
  buffer.clear();
  buffer.shrink_to_fit();
  body.reserve(length);
  while (body.size() < length) {
    std::size_t piece = std::min(kBodyPiece, length - body.size());
    Clock::time_point deadline =
        BodyDeadline(accepted, head_done, body.size(), length, context.io_timeout);
    if (stream.Read(body, piece, deadline) != Io::kOk) return;
  }
  if (!IsValidUtf8(body)) return Send(stream, JsonError(400, "invalid"));

  RelayRequest request{TokenHeader(head, "x-device"), TokenHeader(head, "x-session"),
                       std::move(body), DottedQuad(source)};
  Send(stream, context.relay(std::move(request)));
}

}  // namespace qantel::lan
