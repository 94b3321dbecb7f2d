// The network match's costs, for bench/run:
//   brastelon_net_bench traffic SECONDS  -> two sides over the game's ENet transport on loopback,
//       stepping at 60 a second with scripted keys: "HOST_TO_GUEST GUEST_TO_HOST" lines of payload
//       bytes a second, and of bytes on the wire (ENet's own headers, and 28 bytes of UDP and
//       IPv4 a datagram)
//   brastelon_net_bench frames N local|network -> N frames of a two-player match on the real
//       form (drawing and all); "network" adds one side's work of a network match to each: its
//       step, its message out, the other side's message in and the corrections it brings
//   brastelon_net_bench restep N -> N corrections of 12 frames each; prints microseconds each
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "match/MatchFrame.h"
#include "net/Messages.h"
#include "net/Rollback.h"
#include "platform/network/enet_transport.h"
#include "support/game.h"
#include "support/held_keys.h"

namespace {

using namespace brastelon;
using Clock = std::chrono::steady_clock;

MatchSizes Sizes() { return {640, 480, 13, 128, 16, 16}; }

using Script = testing::HeldKeys;

void Send(Transport& t, uint32_t peer, const RollbackSession& s, uint64_t& payload) {
  Message m;
  m.Inputs = s.Outgoing();
  const std::vector<uint8_t> bytes = Encode(m);
  payload += bytes.size();
  t.Send(peer, bytes, false);
  t.Flush();
}

void Take(Transport& t, RollbackSession& s) {
  for (TransportEvent e = t.Poll(0); e.What != TransportEvent::kNothing; e = t.Poll(0))
    if (e.What == TransportEvent::kReceived)
      if (auto m = Decode(e.Bytes)) s.Receive(m->Inputs);
}

int Traffic(double seconds) {
  std::string error;
  uint16_t port = 0;
  UseMatchCode("K7Q2MNP4X");
  auto host = HostOnPort(0, kLargestMessage, error, &port);
  auto guest = host ? JoinAt("127.0.0.1", port, kLargestMessage, error) : nullptr;
  if (!guest) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  uint32_t guestPeer = 0;
  bool up[2] = {false, false};
  for (int i = 0; i < 2000 && !(up[0] && up[1]); ++i) {
    TransportEvent e = host->Poll(1);
    if (e.What == TransportEvent::kConnected) up[0] = true, guestPeer = e.Peer;
    if (guest->Poll(1).What == TransportEvent::kConnected) up[1] = true;
  }
  if (!(up[0] && up[1])) {
    std::fprintf(stderr, "no connection on loopback\n");
    return 1;
  }
  const TransportTraffic hostBefore = host->Sent(), guestBefore = guest->Sent();
  RollbackSession sides[2] = {{Side::kHost, Sizes(), 1}, {Side::kGuest, Sizes(), 1}};
  MatchPacer pacers[2] = {MatchPacer(0), MatchPacer(0)};
  Script scripts[2] = {{std::mt19937(1), 0}, {std::mt19937(2), 0}};
  uint64_t payload[2] = {0, 0};
  const auto start = Clock::now();
  for (;;) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (elapsed >= seconds) break;
    const uint32_t now = uint32_t(elapsed * 1000);
    Take(*host, sides[0]);
    Take(*guest, sides[1]);
    for (int s = 0; s < 2; ++s) {
      const uint32_t due = pacers[s].Due(now, sides[s]);
      for (uint32_t n = 0; n < due && sides[s].CanStep(); ++n) {
        sides[s].Step(scripts[s].Next());
        pacers[s].Stepped();
      }
      if (due > 0) Send(s == 0 ? *host : *guest, s == 0 ? guestPeer : 0, sides[s], payload[s]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const TransportTraffic h = host->Sent(), g = guest->Sent();
  const double hostWire = double(h.Bytes - hostBefore.Bytes + 28 * (h.Datagrams - hostBefore.Datagrams));
  const double guestWire = double(g.Bytes - guestBefore.Bytes + 28 * (g.Datagrams - guestBefore.Datagrams));
  std::printf("payload %.0f %.0f\n", double(payload[0]) / seconds, double(payload[1]) / seconds);
  std::printf("wire %.0f %.0f\n", hostWire / seconds, guestWire / seconds);
  std::printf("frames %u %u\n", sides[0].Frame(), sides[1].Frame());
  return 0;
}

int Frames(int n, bool network) {
  testing::Game g;
  g.S().GameScreen = kMatchScreen;
  g.S().PlayMode = 1;
  RollbackSession own(Side::kHost, Sizes(), 3), other(Side::kGuest, Sizes(), 3);
  Script keys{std::mt19937(5), 0}, otherKeys{std::mt19937(6), 0};
  std::vector<uint8_t> late;  // the other's message of two frames ago, as a round trip brings it
  std::vector<std::vector<uint8_t>> inFlight;
  for (int f = 0; f < n; ++f) {
    g.Frame();
    if (!network) continue;
    own.Step(keys.Next());
    other.Step(otherKeys.Next());
    Message m;
    m.Inputs = own.Outgoing();
    const std::vector<uint8_t> out = Encode(m);
    if (auto back = Decode(out)) other.Receive(back->Inputs);
    m.Inputs = other.Outgoing();
    inFlight.push_back(Encode(m));
    if (inFlight.size() > 2) {
      if (auto in = Decode(inFlight.front())) own.Receive(in->Inputs);
      inFlight.erase(inFlight.begin());
    }
  }
  std::printf("frames %d resteps %llu\n", n, (unsigned long long)own.Resteps());
  return 0;
}

int Resteps(int n) {
  RollbackSession host(Side::kHost, Sizes(), 9);
  RollbackSession guest(Side::kGuest, Sizes(), 9);
  double total = 0;
  uint64_t before = 0;
  for (int i = 0; i < n; ++i) {
    // Twelve frames ahead on a guess that the guest holds nothing; its real keys say otherwise.
    for (uint32_t f = 0; f < kLongestPrediction; ++f) {
      host.Step(kControlDown);
      guest.Step(uint8_t(kControlUp | (f == 0 ? kControlServe : 0)));
    }
    InputMessage fromGuest = guest.Outgoing();
    before = host.Resteps();
    const auto t0 = Clock::now();
    host.Receive(fromGuest);
    total += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    if (host.Resteps() - before != kLongestPrediction) {
      std::fprintf(stderr, "a correction stepped %llu frames again, not 12\n", (unsigned long long)(host.Resteps() - before));
      return 1;
    }
    guest.Receive(host.Outgoing());
  }
  std::printf("restep12_us %.2f\n", total / n);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "traffic") == 0) return Traffic(std::atof(argv[2]));
  if (argc >= 4 && std::strcmp(argv[1], "frames") == 0) return Frames(std::atoi(argv[2]), std::strcmp(argv[3], "network") == 0);
  if (argc >= 3 && std::strcmp(argv[1], "restep") == 0) return Resteps(std::atoi(argv[2]));
  std::fprintf(stderr, "usage: brastelon_net_bench traffic SECONDS | frames N local|network | restep N\n");
  return 2;
}
