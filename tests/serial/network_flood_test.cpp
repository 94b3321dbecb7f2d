// A network match over loopback on the real network (ENet, the match's check), two real forms in
// one process, while a stranger floods the host's port: both sides keep their 60 steps a second.
// The steps without a flood are measured in the same run, and the flood's achieved rate; where the
// machine cannot keep the pace even without a flood, the test says so and is skipped.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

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

  bool Start(std::string& error) {
    UseMatchCode(kCode);
    auto hostEnd = HostOnPort(0, kLargestMessage, error, &port);
    if (!hostEnd) return false;
    hostMatch = std::make_unique<NetworkMatch>(std::move(hostEnd), SideSetup(true, port));
    hostMatch->Start(*host.Form);
    auto guestEnd = JoinAt("127.0.0.1", port, kLargestMessage, error);
    if (!guestEnd) return false;
    guestMatch = std::make_unique<NetworkMatch>(std::move(guestEnd), SideSetup(false, port));
    guestMatch->Start(*guest.Form);
    const uint32_t until = NowMs() + 5000;
    while (!(hostMatch->Playing() && guestMatch->Playing()) && NowMs() < until) Pass();
    if (!hostMatch->Playing() || !guestMatch->Playing()) error = "the guest did not join within 5 s on loopback";
    return error.empty();
  }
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

}  // namespace
}  // namespace brastelon
