// Any bytes as what reaches a network match. With the first byte even: one message, decoded by
// the game's own Decode; what it takes must encode back to exactly the same bytes, and an input
// message taken by a running match leaves it sound (never more than 12 frames past what it has
// confirmed, its outgoing message within the largest). With it odd: the rest as one whole UDP
// datagram to the game's ENet host on loopback, through ENet's receive path and its limits to
// the game's Decode; nothing a datagram does may crash it, and the host's memory stays bounded.
// A datagram goes as it is (a stranger's, which the match's check drops) when the first byte's
// second bit is clear, and with the check the match's key gives it when set (a datagram of
// someone with the code, which goes on into ENet).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <algorithm>
#include <memory>
#include <string>

#include "net/Messages.h"
#include "net/Rollback.h"
#include "platform/network/enet_transport.h"

namespace {

using namespace brastelon;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "network_fuzz: %s\n", what);
  std::abort();
}

void OneMessage(const uint8_t* data, std::size_t size) {
  const auto m = Decode({data, size});
  if (!m) return;
  const std::vector<uint8_t> again = Encode(*m);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) Fail("a message does not encode back to its bytes");
  if (m->Kind != MessageKind::kInputs) return;
  RollbackSession session(Side::kHost, MatchSizes{640, 480, 13, 128, 16, 16}, 7);
  for (int f = 0; f < 8; ++f) session.Step(uint8_t(f % 32));
  session.Receive(m->Inputs);
  session.Step(kControlUp);
  if (session.Frame() - session.Confirmed() > kLongestPrediction) Fail("a match ran past its prediction");
  Message out;
  out.Inputs = session.Outgoing();
  if (Encode(out).size() > kLargestMessage) Fail("an outgoing message beyond the largest");
}

struct Loopback {
  std::unique_ptr<Transport> host;
  int socket = -1;
  sockaddr_in to{};
  Loopback() {
    std::string error;
    uint16_t port = 0;
    UseMatchCode("K7Q2MNP4X");
    host = HostOnPort(0, kLargestMessage, error, &port);
    if (!host) Fail(error.c_str());
    socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
};

// ENet's header: the peer's number (its top bit: a sending time follows), the sending time, then
// the check's four bytes.
constexpr uint16_t kSentTimeFlag = 0x8000;

void OneDatagram(const uint8_t* given, std::size_t size, bool checked) {
  static Loopback loopback;
  std::vector<uint8_t> bytes(given, given + size);
  const std::size_t checkAt = size >= 2 && (((bytes[0] << 8) | bytes[1]) & kSentTimeFlag) ? 4 : 2;
  if (checked && size >= checkAt + 4) {
    std::fill_n(bytes.begin() + std::ptrdiff_t(checkAt), 4, uint8_t(0));
    const uint32_t check = DatagramCheck(bytes.data(), size);
    std::memcpy(bytes.data() + checkAt, &check, 4);
  }
  const uint8_t* data = bytes.data();
  if (sendto(loopback.socket, data, size, 0, reinterpret_cast<const sockaddr*>(&loopback.to), sizeof loopback.to) < 0) return;
  // Its events, as the match takes them; a flood is cut at the same bound as the game's.
  for (int i = 0; i < 256; ++i) {
    TransportEvent e = loopback.host->Poll(i == 0 ? 5 : 0);
    if (e.What == TransportEvent::kNothing) break;
    if (e.What == TransportEvent::kReceived) {
      if (e.Bytes.size() > kLargestMessage) Fail("ENet let a packet through beyond the largest message");
      (void)Decode(e.Bytes);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0)
    OneMessage(data + 1, size - 1);
  else
    OneDatagram(data + 1, size - 1, (data[0] & 2) != 0);
  return 0;
}
