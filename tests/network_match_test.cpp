// The network match on two real forms joined by a fake network: joining, refusals and their
// reasons, both screens on the same match at the host's size, the ends (Escape, silence) and
// the way back to each game's own match and display; a player away keeps the match waiting.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "match/MatchFrame.h"
#include "net/NetworkMatch.h"
#include "support/game.h"

namespace brastelon {
namespace {

using testing::Game;
using testing::GameOptions;
namespace vk = testing::vk;

// The network between a host and its guests, all in one process.
struct FakeNetwork {
  uint32_t now = 1000;
  std::deque<TransportEvent> toHost;
  std::map<uint32_t, std::deque<TransportEvent>> toGuest;  // by the guest's peer number at the host
  bool cut = false;  // everything sent is lost

  struct HostEnd : Transport {
    FakeNetwork& net;
    explicit HostEnd(FakeNetwork& n) : net(n) {}
    TransportEvent Poll(uint32_t) override { return Take(net.toHost); }
    void Send(uint32_t peer, std::span<const uint8_t> bytes, bool) override {
      if (!net.cut && net.toGuest.count(peer)) net.toGuest[peer].push_back({TransportEvent::kReceived, 0, {bytes.begin(), bytes.end()}});
    }
    void Disconnect(uint32_t peer) override {
      if (net.toGuest.count(peer)) net.toGuest[peer].push_back({TransportEvent::kDisconnected, 0, {}});
    }
    void Flush() override {}
  };
  struct GuestEnd : Transport {
    FakeNetwork& net;
    uint32_t id;
    GuestEnd(FakeNetwork& n, uint32_t i) : net(n), id(i) {}
    TransportEvent Poll(uint32_t) override { return Take(net.toGuest[id]); }
    void Send(uint32_t, std::span<const uint8_t> bytes, bool) override {
      if (!net.cut) net.toHost.push_back({TransportEvent::kReceived, id, {bytes.begin(), bytes.end()}});
    }
    void Disconnect(uint32_t) override { net.toHost.push_back({TransportEvent::kDisconnected, id, {}}); }
    void Flush() override {}
  };
  static TransportEvent Take(std::deque<TransportEvent>& q) {
    if (q.empty()) return {};
    TransportEvent e = std::move(q.front());
    q.pop_front();
    return e;
  }
  std::unique_ptr<Transport> Host() { return std::make_unique<HostEnd>(*this); }
  std::unique_ptr<Transport> Guest(uint32_t id) {
    toGuest[id].push_back({TransportEvent::kConnected, 0, {}});
    toHost.push_back({TransportEvent::kConnected, id, {}});
    return std::make_unique<GuestEnd>(*this, id);
  }
};

NetworkSetup SideSetup(FakeNetwork& net, bool host, uint32_t code, std::string version = "1.0.0") {
  NetworkSetup s;
  s.Host = host;
  s.Address = "host.example";
  s.Code = code;
  s.Version = std::move(version);
  s.LocalAddresses = {"192.168.1.5", "127.0.0.1"};
  s.Clock = [&net] { return net.now; };
  s.NewSeed = [] { return uint64_t(12345); };
  return s;
}

// A host and a guest, each a real form, and their matches.
struct Pair {
  FakeNetwork net;
  Game host{GameOptions{"[options]\r\nresolution=0\r\n"}};
  Game guest{GameOptions{"[options]\r\nresolution=1\r\n"}};
  NetworkMatch hostMatch{net.Host(), SideSetup(net, true, 424242)};
  std::unique_ptr<NetworkMatch> guestMatch;

  explicit Pair(uint32_t code = 424242, std::string version = "1.0.0") {
    hostMatch.Start(*host.Form);
    host.Frame();
    guestMatch = std::make_unique<NetworkMatch>(net.Guest(0), SideSetup(net, false, code, std::move(version)));
    guestMatch->Start(*guest.Form);
  }
  // One frame of both, a 60th of a second apart.
  void Frame() {
    net.now += 17;
    host.Frame();
    if (!guest.Form->Closed()) guest.Frame();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
};

TEST(NetworkMatch, BothPlayTheSameMatchAtTheHostsSizeAndComeBackAsTheyWere) {
  Pair p;
  const GameState guestBefore = p.guest.S();
  p.Frames(3);
  ASSERT_TRUE(p.hostMatch.Playing());
  ASSERT_TRUE(p.guestMatch->Playing());
  EXPECT_EQ(p.guest.W(), 640);  // the host's size
  // Each steers its own paddle with either set of keys.
  p.host.Hold({vk::Down, vk::Space});
  p.guest.Hold({vk::W, vk::Left});
  p.Frames(40);
  p.host.Release();
  p.guest.Hold({vk::Enter, vk::Down});
  p.Frames(300);
  p.guest.Release();
  p.Frames(30);
  const MatchValue& hostSide = p.hostMatch.Session()->Match();
  EXPECT_EQ(hostSide, p.guestMatch->Session()->Match());
  EXPECT_GT(hostSide.State.Player1.Y, guestBefore.Player1.Y) << "the host's keys move the left paddle";
  EXPECT_GT(hostSide.Random.Draws(), 0u) << "both served";
  EXPECT_FALSE(p.hostMatch.Session()->Diverged());
  // Both screens show the same picture.
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 5) ASSERT_EQ(p.host.Shown(x, y), p.guest.Shown(x, y)) << x << "," << y;

  // Escape on the guest: its main menu at its own size, its own match as it was; the host is told.
  p.guest.Hold({vk::Escape});
  p.Frame();
  p.guest.Release();
  p.Frame();
  EXPECT_EQ(p.guest.S().GameScreen, kMainMenuScreen);
  EXPECT_EQ(p.guest.W(), 800);
  EXPECT_EQ(p.guest.S().Player1, guestBefore.Player1);
  EXPECT_EQ(p.guest.S().Ball, guestBefore.Ball);
  EXPECT_EQ(p.guest.S().Resolution, 1);
  EXPECT_EQ(p.hostMatch.Ending(), kLeftText);
  p.Frames(60);
  EXPECT_EQ(p.host.S().GameScreen, kMatchScreen) << "the message stays a few seconds";
  p.Frames(int(kNoticeMs / 17));
  EXPECT_EQ(p.host.S().GameScreen, kMainMenuScreen);
  EXPECT_EQ(p.host.Form->Driver, nullptr);
  EXPECT_TRUE(p.host.Dialogs.empty()) << "no dialog: the message is on the screen";
}

// With --internet the host's waiting screen shows the router's answer as it comes, between the
// match code and the way back to the menu.
TEST(NetworkMatch, AHostsWaitingScreenShowsTheRoutersAnswerOnceItComes) {
  FakeNetwork net;
  // The waiting screen's text, as white pixels of each row band (the text is drawn in white).
  auto rowsOfText = [](Game& game) {
    std::vector<int> rows;
    for (int y = 0; y < game.H(); ++y) {
      int white = 0;
      for (int x = 0; x < game.W(); ++x) white += game.Back(x, y) == 0xFFFF;
      rows.push_back(white);
    }
    return rows;
  };
  Game plain{GameOptions{"[options]\r\nresolution=0\r\n"}};
  NetworkMatch plainMatch{net.Host(), SideSetup(net, true, 424242)};
  plainMatch.Start(*plain.Form);
  plain.Frame();
  const std::vector<int> without = rowsOfText(plain);

  std::vector<std::string> answer = {"From the internet: asking the router for UDP port 48150"};
  Game host{GameOptions{"[options]\r\nresolution=0\r\n"}};
  NetworkSetup setup = SideSetup(net, true, 424242);
  setup.InternetLines = [&answer] { return answer; };
  NetworkMatch match{net.Host(), std::move(setup)};
  match.Start(*host.Form);
  host.Frame();
  const std::vector<int> asking = rowsOfText(host);
  EXPECT_NE(asking, without) << "nothing of the router shown";
  answer = {"From the internet: 11.0.0.1:48151 (UPnP, port 48150 was taken)"};
  host.Frame();
  const std::vector<int> answered = rowsOfText(host);
  EXPECT_NE(answered, asking) << "the router's answer not shown once it came";
  // Shown without taking the other lines' place: as many lines of text again, and one more.
  auto lines = [](const std::vector<int>& rows) {
    int n = 0;
    for (std::size_t y = 1; y < rows.size(); ++y) n += rows[y] > 0 && rows[y - 1] == 0;
    return n;
  };
  EXPECT_EQ(lines(answered), lines(without) + 1);
}

TEST(NetworkMatch, AJoinThatCannotStartAMatchSaysWhyAndEnds) {
  struct Case {
    uint32_t code;
    const char* version;
    bool secondGuest;
    const char* want;
  };
  const Case cases[] = {
      {111111, "1.0.0", false, "the match code is not this match's"},
      {424242, "0.9.0", false, "it runs another version of the game"},
      {424242, "1.0.0", true, "the match already has its two players"},
  };
  for (const Case& c : cases) {
    Pair p(c.secondGuest ? 424242 : c.code, c.version);
    p.Frames(3);
    Game* refused = &p.guest;
    NetworkMatch* refusedMatch = p.guestMatch.get();
    Game third;
    std::unique_ptr<NetworkMatch> thirdMatch;
    if (c.secondGuest) {
      ASSERT_TRUE(p.hostMatch.Playing());
      thirdMatch = std::make_unique<NetworkMatch>(p.net.Guest(1), SideSetup(p.net, false, c.code));
      thirdMatch->Start(*third.Form);
      refused = &third;
      refusedMatch = thirdMatch.get();
    }
    for (int i = 0; i < 5 && !refused->Form->Closed(); ++i) {
      p.Frame();
      if (c.secondGuest) third.Frame();
    }
    EXPECT_TRUE(refusedMatch->Failed()) << c.want;
    EXPECT_TRUE(refused->Form->Closed());
    ASSERT_EQ(refused->Dialogs.size(), 1u);
    EXPECT_NE(refused->Dialogs[0].find(c.want), std::string::npos) << refused->Dialogs[0];
    if (c.secondGuest) {
      EXPECT_TRUE(p.hostMatch.Playing()) << "the match goes on";
    }
  }
}

TEST(NetworkMatch, NobodyAnsweringWithinTenSecondsEndsTheJoin) {
  FakeNetwork net;
  Game guest;
  NetworkMatch join(std::make_unique<FakeNetwork::GuestEnd>(net, 0), SideSetup(net, false, 1));
  join.Start(*guest.Form);
  for (int i = 0; i < 580 && !guest.Form->Closed(); ++i, net.now += 17) guest.Frame();
  EXPECT_FALSE(guest.Form->Closed()) << "still waiting after 9.8 s";
  for (int i = 0; i < 20 && !guest.Form->Closed(); ++i, net.now += 17) guest.Frame();
  EXPECT_TRUE(join.Failed());
  ASSERT_EQ(guest.Dialogs.size(), 1u);
  EXPECT_NE(guest.Dialogs[0].find("Nobody answered at host.example:48150 within 10 seconds."), std::string::npos);
}

TEST(NetworkMatch, AShortOutagePausesAndAFiveSecondSilenceEnds) {
  Pair p;
  p.Frames(10);
  p.net.cut = true;
  p.Frames(120);  // two seconds: at most 12 frames past the other's last, then it waits
  const uint32_t during = p.hostMatch.Session()->Frame();
  EXPECT_LE(during - p.hostMatch.Session()->Confirmed(), kLongestPrediction);
  EXPECT_LT(during, 10u + 12u + 2u);
  EXPECT_TRUE(p.hostMatch.Playing());
  p.net.cut = false;
  p.Frames(30);
  EXPECT_GT(p.hostMatch.Session()->Frame(), during) << "and goes on";
  p.net.cut = true;
  p.Frames(int(kSilenceMs / 17) + 2);
  EXPECT_EQ(p.hostMatch.Ending(), kLostText);
  EXPECT_EQ(p.guestMatch->Ending(), kLostText);
}

TEST(NetworkMatch, APlayerAwayKeepsAnsweringAndTheOtherWaitsWithoutATimeOut) {
  Pair p;
  p.Frames(10);
  for (int i = 0; i < 60 * 8; ++i) {  // eight seconds away: no frames, only answers
    p.net.now += 17;
    p.host.Frame();
    p.guestMatch->Service(*p.guest.Form, false);
  }
  EXPECT_TRUE(p.hostMatch.Playing()) << "no time-out while answers come";
  EXPECT_FALSE(p.hostMatch.Session()->CanStep());
  const uint32_t waited = p.hostMatch.Session()->Frame();
  p.Frames(30);  // back
  EXPECT_GT(p.hostMatch.Session()->Frame(), waited);
  EXPECT_TRUE(p.guestMatch->Playing());
}

}  // namespace
}  // namespace brastelon

namespace brastelon {
namespace {

// A game closed in the middle of a network match (its window closed): the other player is told,
// and the match's recording is written.
TEST(NetworkMatch, AGameClosedInTheMatchTellsTheOtherAndKeepsItsRecording) {
  testing::TempFolder folder;
  Pair p;
  NetworkSetup recording = SideSetup(p.net, false, 424242);
  p.guestMatch.reset();  // a guest that records, in place of the plain one
  p.net.toHost.clear();
  p.net.toGuest.clear();
  recording.RecordPath = folder / "match.replay";
  p.guestMatch = std::make_unique<NetworkMatch>(p.net.Guest(1), recording);
  p.guestMatch->Start(*p.guest.Form);
  p.guest.Hold({vk::Up, vk::Enter});
  p.host.Hold({vk::S});
  p.Frames(60);
  p.guest.Release();
  p.Frames(60);
  ASSERT_TRUE(p.guestMatch->Playing());
  p.guest.Form->Close();
  p.guestMatch->Left(*p.guest.Form);
  p.net.now += 17;
  p.host.Frame();
  EXPECT_EQ(p.hostMatch.Ending(), kLeftText);
  std::string error;
  const auto replay = LoadReplay(folder / "match.replay", "1.0.0", error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->Width, 640);
  // Played back, the recording makes the match the guest had confirmed.
  ReplayMatch played(*replay, SizesOf(*p.guest.Form));
  uint32_t frames = 0;
  for (; played.Next(); ++frames) played.Step();
  EXPECT_GT(frames, 60u);
  EXPECT_EQ(frames, p.guestMatch->Session()->Confirmed());
  EXPECT_EQ(played.Match(), p.guestMatch->Session()->ConfirmedMatch());
}

}  // namespace
}  // namespace brastelon
