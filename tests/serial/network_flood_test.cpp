// A network match over loopback on the real network (ENet, the match's check), two real forms in
// one process. While a stranger floods the host's port both sides keep their 60 steps a second
// (the steps without a flood are measured in the same run, and the flood's achieved rate; where
// the machine cannot keep the pace even without a flood, the test says so and is skipped). An
// honest guest across a slow, lossy link joins well within the host's join deadline.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "net/Messages.h"
#include "net/NetworkMatch.h"
#include "platform/network/enet_transport.h"
#include "support/game.h"

namespace brastelon {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Game;
using testing::GameOptions;

constexpr const char* kCode = "K7Q2MNP4X";
constexpr double kFloodRate = 100000;  // datagrams a second
constexpr double kSeconds = 3;

uint32_t NowMs() {
  static const Clock::time_point start = Clock::now();
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

NetworkSetup SideSetup(bool host, uint16_t port) {
  NetworkSetup s;
  s.Host = host;
  s.Address = "127.0.0.1";
  s.Port = port;
  s.Code = kCode;
  s.Version = "1.0.0";
  s.LocalAddresses = {"127.0.0.1"};
  s.Clock = NowMs;
  s.NewSeed = [] { return uint64_t(7); };
  return s;
}

// A stranger at the port: datagrams shaped like ENet's (CONNECTs as the game sent them before it
// checked its datagrams, and datagrams to the guest's connection), at `rate` a second until told.
struct Flood {
  std::atomic<bool> stop{false};
  uint64_t sent = 0;
  double seconds = 0;
  std::thread thread;
  Flood(uint16_t port, double rate) {
    thread = std::thread([this, port, rate] {
      const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(port);
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
      uint8_t connect[52] = {0x8F, 0xFF, 0, 0, 0x82, 0xFF, 0, 1};
      uint8_t input[16] = {0x80, 0x00, 0, 0, 0x09, 0, 0, 1, 0, 1, 0, 4, 1, 2, 3, 4};
      const auto start = Clock::now();
      while (!stop) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        for (uint64_t due = uint64_t(elapsed * rate); sent < due; ++sent) {
          connect[47 + sent % 4] = uint8_t(sent);  // a connection number of its own each
          const uint8_t* d = sent % 2 ? input : connect;
          ::sendto(s, d, sent % 2 ? sizeof input : sizeof connect, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }
      }
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      ::close(s);
    });
  }
  void Stop() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  ~Flood() { Stop(); }
};

struct Sides {
  Game host{GameOptions{"[options]\r\nresolution=0\r\n"}};
  Game guest{GameOptions{"[options]\r\nresolution=0\r\n"}};
  std::unique_ptr<NetworkMatch> hostMatch, guestMatch;
  uint16_t port = 0;

  // The match started, the guest joining at the port `link` gives for the host's (the host's own
  // when none).
  bool Start(std::string& error, const std::function<uint16_t(uint16_t)>& link = nullptr) {
    UseMatchCode(kCode);
    auto hostEnd = HostOnPort(0, kLargestMessage, error, &port);
    if (!hostEnd) return false;
    hostMatch = std::make_unique<NetworkMatch>(std::move(hostEnd), SideSetup(true, port));
    hostMatch->Start(*host.Form);
    auto guestEnd = JoinAt("127.0.0.1", link ? link(port) : port, kLargestMessage, error);
    if (!guestEnd) return false;
    guestMatch = std::make_unique<NetworkMatch>(std::move(guestEnd), SideSetup(false, port));
    guestMatch->Start(*guest.Form);
    const uint32_t start = NowMs();
    while (!(hostMatch->Playing() && guestMatch->Playing()) && NowMs() - start < kJoinWaitMs && !guestMatch->Failed())
      Pass();
    joinedMs = NowMs() - start;
    if (!hostMatch->Playing() || !guestMatch->Playing())
      error = "the guest did not join within " + std::to_string(joinedMs) + " ms";
    return error.empty();
  }
  uint32_t joinedMs = 0;
  // A pass of each game's loop, as the game makes them: the network answered and a frame drawn,
  // then the wait for the display's next refresh (a 60th of a second); the two games half a
  // refresh apart, so that what one sends comes while the other waits for its refresh.
  void Pass() {
    static Clock::time_point next = Clock::now();
    const auto half = std::chrono::microseconds(8333);
    hostMatch->Service(*host.Form, true);
    host.Frame();
    next += half;
    std::this_thread::sleep_until(next);
    guestMatch->Service(*guest.Form, true);
    guest.Frame();
    next += half;
    if (next < Clock::now()) next = Clock::now();
    std::this_thread::sleep_until(next);
  }
  // The steps each side made a second over `seconds`.
  std::pair<double, double> StepsASecond(double seconds) {
    const uint32_t h0 = hostMatch->Session()->Frame(), g0 = guestMatch->Session()->Frame();
    const auto start = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds && hostMatch->Playing() &&
           guestMatch->Playing())
      Pass();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    return {double(hostMatch->Session()->Frame() - h0) / took, double(guestMatch->Session()->Frame() - g0) / took};
  }
};

TEST(NetworkFlood, AStrangersFloodLeavesTheMatchAtSixtyStepsASecondOnBothSides) {
  Sides sides;
  std::string error;
  ASSERT_TRUE(sides.Start(error)) << error;
  const auto [hostQuiet, guestQuiet] = sides.StepsASecond(kSeconds);
  std::printf("without a flood: host %.1f, guest %.1f steps a second\n", hostQuiet, guestQuiet);
  if (hostQuiet < 57 || guestQuiet < 57)
    GTEST_SKIP() << "this machine keeps no 60 steps a second even without a flood (host " << hostQuiet << ", guest "
                 << guestQuiet << ")";
  double hostFlooded = 0, guestFlooded = 0, rate = 0;
  {
    Flood flood(sides.port, kFloodRate);
    std::tie(hostFlooded, guestFlooded) = sides.StepsASecond(kSeconds);
    flood.Stop();
    rate = double(flood.sent) / flood.seconds;
  }
  std::printf("under %.0f datagrams a second: host %.1f, guest %.1f steps a second\n", rate, hostFlooded, guestFlooded);
  EXPECT_GE(rate, 0.9 * kFloodRate) << "the flood did not reach its rate";
  EXPECT_TRUE(sides.hostMatch->Playing()) << sides.hostMatch->Ending();
  EXPECT_TRUE(sides.guestMatch->Playing()) << sides.guestMatch->Ending();
  EXPECT_GE(hostFlooded, 57.0);
  EXPECT_GE(guestFlooded, 57.0);
}


// A link between the guest and the host as a relay on loopback: each way a one-way delay of
// `delayMs` ± `jitterMs` and a share `loss` of the datagrams lost, from a seed of its own.
struct Relay {
  int guestSide = -1, hostSide = -1;  // the guest sends to the first; the host sees the second
  uint16_t port = 0;                  // the guest-side port
  std::atomic<bool> stop{false};
  std::thread thread;

  Relay(uint16_t hostPort, int delayMs, int jitterMs, double loss, uint32_t seed) {
    guestSide = Bound(&port);
    hostSide = Bound(nullptr);
    thread = std::thread([=, this] {
      std::mt19937 random(seed);
      struct Due {
        Clock::time_point at;
        int from;
        sockaddr_in to;
        std::vector<uint8_t> bytes;
      };
      std::deque<Due> due;
      sockaddr_in host{}, guest{};
      host.sin_family = AF_INET;
      host.sin_port = htons(hostPort);
      host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      while (!stop) {
        pollfd p[2] = {{guestSide, POLLIN, 0}, {hostSide, POLLIN, 0}};
        ::poll(p, 2, 1);
        for (int i = 0; i < 2; ++i) {
          if (!(p[i].revents & POLLIN)) continue;
          std::vector<uint8_t> bytes(4096);
          sockaddr_in from{};
          socklen_t size = sizeof from;
          const ssize_t n = ::recvfrom(p[i].fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
          if (n <= 0) continue;
          bytes.resize(std::size_t(n));
          if (i == 0) guest = from;
          if (std::uniform_real_distribution<double>(0, 1)(random) < loss) continue;
          const int ms = delayMs - jitterMs + int(random() % uint32_t(2 * jitterMs + 1));
          due.push_back({Clock::now() + std::chrono::milliseconds(ms), i == 0 ? hostSide : guestSide, i == 0 ? host : guest,
                         std::move(bytes)});
        }
        for (auto it = due.begin(); it != due.end();) {
          if (it->at > Clock::now()) {
            ++it;
            continue;
          }
          ::sendto(it->from, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<const sockaddr*>(&it->to), sizeof it->to);
          it = due.erase(it);
        }
      }
    });
  }
  ~Relay() {
    stop = true;
    thread.join();
    ::close(guestSide);
    ::close(hostSide);
  }
  static int Bound(uint16_t* port) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (::bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      ADD_FAILURE() << "no UDP socket on loopback for the relay";
    if (port) *port = ntohs(at.sin_port);
    return s;
  }
};

// An honest guest at a 200 ms round trip (±10 ms) with a tenth of the datagrams lost each way joins
// within the host's join deadline in every one of 20 tries (ENet starts from a 500 ms round trip,
// and sends the join again after about 0.8 s, 1.5 s and 3 s).
TEST(NetworkFlood, AGuestAcrossASlowLossyLinkJoinsWithinTheDeadline) {
  uint32_t slowest = 0;
  for (uint32_t attempt = 0; attempt < 20; ++attempt) {
    Sides sides;
    std::unique_ptr<Relay> relay;
    std::string error;
    const bool joined = sides.Start(error, [&](uint16_t hostPort) {
      relay = std::make_unique<Relay>(hostPort, 100, 5, 0.1, attempt + 1);
      return relay->port;
    });
    EXPECT_TRUE(joined) << "try " << attempt << ": " << error;
    EXPECT_LT(sides.joinedMs, kJoinDeadlineMs) << "try " << attempt;
    if (sides.joinedMs > slowest) slowest = sides.joinedMs;
  }
  std::printf("20 joins across 200 ms ±10 ms with 10 %% loss: the slowest took %u ms (the deadline: %u ms)\n", slowest,
              kJoinDeadlineMs);
}

}  // namespace
}  // namespace brastelon
