// The network match on two real forms joined by a fake network: joining, refusals and their
// reasons, both screens on the same match at the host's size, the ends (Escape, silence) and
// the way back to each game's own match and display; a player away keeps the match waiting.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <vector>

#include "match/MatchFrame.h"
#include "net/NetworkMatch.h"
#include "platform/base/errors.h"
#include "platform/base/messages.h"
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
  bool hostOpen = false;  // the host's end is there: it listens

  struct HostEnd : Transport {
    FakeNetwork& net;
    explicit HostEnd(FakeNetwork& n) : net(n) { net.hostOpen = true; }
    ~HostEnd() override { net.hostOpen = false; }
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

NetworkSetup SideSetup(FakeNetwork& net, bool host, std::string code, std::string version = "1.0.0") {
  NetworkSetup s;
  s.Host = host;
  s.Address = "host.example";
  s.Code = std::move(code);
  s.Version = std::move(version);
  s.LocalAddresses = {"192.168.1.5", "127.0.0.1"};
  s.Clock = [&net] { return net.now; };
  s.NewSeed = [] { return uint64_t(12345); };
  return s;
}

// Whether the screen shows a line of the match's text (white, where the match draws its lines
// across the middle of the screen): the match's own picture has no white there.
bool ShowsALine(const Game& g) {
  int white = 0;
  for (int y = g.H() / 2 - 20; y < g.H() / 2 + 20; ++y)
    for (int x = 40; x < 300; ++x) white += g.Shown(x, y) == 0xFFFF;
  return white > 50;
}

// A host and a guest, each a real form, and their matches.
struct Pair {
  FakeNetwork net;
  Game host{GameOptions{"[options]\r\nresolution=0\r\n"}};
  Game guest{GameOptions{"[options]\r\nresolution=1\r\n"}};
  NetworkMatch hostMatch{net.Host(), SideSetup(net, true, "K7Q2MNP4X")};
  std::unique_ptr<NetworkMatch> guestMatch;

  explicit Pair(std::string code = "K7Q2MNP4X", std::string version = "1.0.0") {
    hostMatch.Start(*host.Form);
    host.Frame();
    guestMatch = std::make_unique<NetworkMatch>(net.Guest(0), SideSetup(net, false, std::move(code), std::move(version)));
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
  EXPECT_FALSE(p.net.hostOpen) << "the match over, the host listens no more";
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
  NetworkMatch plainMatch{net.Host(), SideSetup(net, true, "K7Q2MNP4X")};
  plainMatch.Start(*plain.Form);
  plain.Frame();
  const std::vector<int> without = rowsOfText(plain);

  std::vector<std::string> answer = {"From the internet: asking the router for UDP port 48150"};
  Game host{GameOptions{"[options]\r\nresolution=0\r\n"}};
  NetworkSetup setup = SideSetup(net, true, "K7Q2MNP4X");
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
  // (the answer is broken to the picture's width: one line or more)
  EXPECT_GE(lines(answered), lines(without) + 1);
  EXPECT_GE(lines(asking), lines(without) + 1);
}

TEST(NetworkMatch, AJoinThatCannotStartAMatchSaysWhyAndEnds) {
  struct Case {
    const char* code;
    const char* version;
    bool secondGuest;
    const char* want;
  };
  const Case cases[] = {
      {"K7Q2MNP4Y", "1.0.0", false, "The host refused the connection: the match code is not this match's."},
      {"K7Q2MNP4X", "0.9.0", false, "The host refused the connection: it runs another version of the game."},
      {"K7Q2MNP4X", "1.0.0", true, "The host refused the connection: the match already has its two players."},
  };
  for (const Case& c : cases) {
    Pair p(c.secondGuest ? "K7Q2MNP4X" : c.code, c.version);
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

// The waiting and the connecting screen: their lines stand on a panel that the portrait does not
// cross, wherever the portrait stands (the box of the lines shows the same pixels as with the
// portrait off the picture), at both picture sizes; the options screen's frame keeps its pen.
TEST(NetworkMatch, TheWaitingScreensLinesStandOnAPanelThePortraitDoesNotCross) {
  struct Case {
    bool host;
    const char* settings;
    int lines;
  };
  const Case cases[] = {
      {true, "[options]\r\nresolution=0\r\n", 5},
      {true, "[options]\r\nresolution=1\r\n", 5},
      {false, "[options]\r\nresolution=0\r\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host ? "waiting, " : "connecting, ") + (c.settings[20] == '0' ? "640x480" : "800x600"));
    FakeNetwork net;
    Game game{GameOptions{c.settings}};
    NetworkMatch match{c.host ? net.Host() : std::make_unique<FakeNetwork::GuestEnd>(net, 0), SideSetup(net, c.host, "K7Q2MNP4X")};
    match.Start(*game.Form);
    const int W = game.W(), H = game.H();
    // The box of the lines: 32 pixels each, around the middle, from 40 in to as far from the right.
    const int top = H / 2 - c.lines * 16, bottom = H / 2 + c.lines * 16;
    auto box = [&](TPoint portrait) {
      game.S().PortraitPos = portrait;
      net.now += 17;
      game.Frame();
      std::vector<uint16_t> pixels;
      for (int y = top; y < bottom; ++y)
        for (int x = 40; x < W - 40; ++x) pixels.push_back(game.Shown(x, y));
      return pixels;
    };
    const std::vector<uint16_t> alone = box({W, H});
    ASSERT_GT(std::count(alone.begin(), alone.end(), CanvasColorTo565(clWhite)), 1000) << "the lines are drawn";
    for (const TPoint portrait : {TPoint{8, 8}, TPoint{W / 2 - 90, H / 2 - 115}, TPoint{W - 180, H - 230}, TPoint{40, top}})
      EXPECT_TRUE(box(portrait) == alone) << "the portrait at " << portrait.X << "," << portrait.Y << " shows in the lines' box";
    EXPECT_EQ(game.Form->DXDraw1.Canvas().Pen.Color, clBlack) << "the canvas's pen, which the options screen's frame takes";
    EXPECT_EQ(game.Form->DXDraw1.Canvas().Brush.Style(), bsSolid);
  }
}

TEST(NetworkMatch, NobodyAnsweringWithinTenSecondsEndsTheJoin) {
  FakeNetwork net;
  Game guest;
  NetworkMatch join(std::make_unique<FakeNetwork::GuestEnd>(net, 0), SideSetup(net, false, "K7Q2MNP4X"));
  join.Start(*guest.Form);
  for (int i = 0; i < 580 && !guest.Form->Closed(); ++i, net.now += 17) guest.Frame();
  EXPECT_FALSE(guest.Form->Closed()) << "still waiting after 9.8 s";
  for (int i = 0; i < 20 && !guest.Form->Closed(); ++i, net.now += 17) guest.Frame();
  EXPECT_TRUE(join.Failed());
  ASSERT_EQ(guest.Dialogs.size(), 1u);
  EXPECT_NE(guest.Dialogs[0].find("Nobody answered at host.example:48150 within 10 seconds (a host with another match code, or "
                                    "running another version of the game, does not answer)."),
            std::string::npos);
}

// A connection that sends no join is dropped after a few seconds, its place free; the guest that
// comes meanwhile joins as ever.
TEST(NetworkMatch, AConnectionThatDoesNotJoinInTimeIsDropped) {
  FakeNetwork net;
  Game host, guest;
  NetworkMatch hostMatch{net.Host(), SideSetup(net, true, "K7Q2MNP4X")};
  hostMatch.Start(*host.Form);
  const std::unique_ptr<Transport> silent = net.Guest(7);  // connected, never joining
  net.toGuest[7].clear();
  for (uint32_t ms = 0; ms + 17 < kJoinDeadlineMs; ms += 17, net.now += 17) host.Frame();
  EXPECT_TRUE(net.toGuest[7].empty()) << "dropped before its time";
  NetworkMatch guestMatch{net.Guest(0), SideSetup(net, false, "K7Q2MNP4X")};
  guestMatch.Start(*guest.Form);
  for (int i = 0; i < 10; ++i, net.now += 17) {
    host.Frame();
    guest.Frame();
  }
  ASSERT_EQ(net.toGuest[7].size(), 1u);
  EXPECT_EQ(net.toGuest[7].front().What, TransportEvent::kDisconnected);
  EXPECT_TRUE(hostMatch.Playing());
  EXPECT_TRUE(guestMatch.Playing());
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
  EXPECT_TRUE(ShowsALine(p.host)) << "the host shows that it waits";
  EXPECT_TRUE(ShowsALine(p.guest)) << "the guest shows that it waits";
  p.net.cut = false;
  p.Frames(30);
  EXPECT_GT(p.hostMatch.Session()->Frame(), during) << "and goes on";
  EXPECT_FALSE(ShowsALine(p.host));
  EXPECT_FALSE(ShowsALine(p.guest));
  p.net.cut = true;
  p.Frames(int(kSilenceMs / 17) + 2);
  EXPECT_EQ(p.hostMatch.Ending(), kLostText);
  EXPECT_EQ(p.guestMatch->Ending(), kLostText);
}

// Silence from the other side shows on both screens within half a second, whatever holds the match
// there (the pace holds a side only a few frames ahead, far from the 12 it may run); when messages
// come again, the line goes.
TEST(NetworkMatch, SilenceIsShownOnBothScreensWithinHalfASecond) {
  Pair p;
  p.Frames(30);
  ASSERT_TRUE(p.hostMatch.Playing());
  EXPECT_FALSE(ShowsALine(p.host));
  EXPECT_FALSE(ShowsALine(p.guest));
  p.net.cut = true;
  const uint32_t cut = p.net.now;
  std::optional<uint32_t> hostSaw, guestSaw;
  while (p.net.now - cut < 2000 && !(hostSaw && guestSaw)) {
    p.Frame();
    if (!hostSaw && ShowsALine(p.host)) hostSaw = p.net.now - cut;
    if (!guestSaw && ShowsALine(p.guest)) guestSaw = p.net.now - cut;
  }
  ASSERT_TRUE(hostSaw) << "the host never showed that it waits";
  ASSERT_TRUE(guestSaw) << "the guest never showed that it waits";
  EXPECT_LE(*hostSaw, 500u);
  EXPECT_LE(*guestSaw, 500u);
  p.net.cut = false;
  p.Frames(30);
  EXPECT_FALSE(ShowsALine(p.host)) << "back to the match";
  EXPECT_FALSE(ShowsALine(p.guest));
}

// A side whose window is not in front keeps answering; within half a second the other shows that
// this player is away, and stays in the match.
TEST(NetworkMatch, APlayerAwayIsShownOnTheOtherScreenWithinHalfASecond) {
  Pair p;
  p.Frames(30);
  const uint32_t away = p.net.now;
  std::optional<uint32_t> saw;
  while (p.net.now - away < 2000 && !saw) {
    p.net.now += 17;
    p.host.Frame();
    p.guestMatch->Service(*p.guest.Form, false);
    if (ShowsALine(p.host)) saw = p.net.now - away;
  }
  ASSERT_TRUE(saw) << "the host never showed that the other player is away";
  EXPECT_LE(*saw, 500u);
  EXPECT_TRUE(p.hostMatch.Playing());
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
  NetworkSetup recording = SideSetup(p.net, false, "K7Q2MNP4X");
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

// Two games whose matches differ (the guest's paddle is taller) end the match when their digests
// differ, each saving its replay for a bug report: the notice says where it is only when it was
// written, and it stands within the picture whatever the path's length.
TEST(NetworkMatch, ADivergedMatchSaysWhereItsReplayIsOnlyWhenItWasWrittenWithinThePicture) {
  testing::TempFolder folder;
  const std::string deep = folder.Path() + std::string(60, 'd') + "/" + std::string(60, 'e');
  std::filesystem::create_directories(deep);
  struct Case {
    std::string path;
    bool written;
  };
  const Case cases[] = {
      {folder / "diverged.replay", true},
      {deep + "/diverged.replay", true},
      {folder / "gone/diverged.replay", false},  // as good as a full disk: nothing can be written there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Pair p;
    NetworkSetup host = SideSetup(p.net, true, "K7Q2MNP4X"), guest = SideSetup(p.net, false, "K7Q2MNP4X");
    host.DivergedReplayPath = c.path;
    guest.DivergedReplayPath = folder / "guest.replay";
    p.hostMatch.Left(*p.host.Form);
    p.guestMatch.reset();
    p.net.toHost.clear();
    p.net.toGuest.clear();
    NetworkMatch hostMatch(p.net.Host(), host);
    hostMatch.Start(*p.host.Form);
    p.host.Frame();
    p.guest.Form->DXImageList1.Items.Find("raketka").PatternHeight = p.guest.Form->DXImageList1.Items.Find("raketka").Height() + 40;
    NetworkMatch guestMatch(p.net.Guest(1), guest);
    guestMatch.Start(*p.guest.Form);
    p.host.Hold({vk::Down});
    for (int f = 0; f < 600 && hostMatch.Ending().empty(); ++f) p.Frame();
    ASSERT_TRUE(hostMatch.Session() && hostMatch.Session()->Diverged()) << "the matches did not part within 10 s";
    std::string error;
    if (c.written) {
      EXPECT_EQ(hostMatch.Ending(), Format(messages::kMatchesDisagree, c.path.c_str()));
      EXPECT_TRUE(LoadReplay(c.path, "1.0.0", error)) << error;
      EXPECT_TRUE(p.host.Dialogs.empty());
    } else {
      EXPECT_EQ(hostMatch.Ending(), messages::kMatchesDisagreeNotSaved);
      ASSERT_EQ(p.host.Dialogs.size(), 1u);
      EXPECT_EQ(p.host.Dialogs[0].rfind("Brastelon|The replay cannot be written to " + c.path + ": no file can be made there.", 0), 0u)
          << p.host.Dialogs[0];
    }
    // The notice over the match: no pixel of it within 40 pixels of the picture's right edge (the
    // same match drawn again without it, in the same picture, shows what is the notice's).
    p.Frame();
    const int w = p.host.W(), h = p.host.H();
    std::vector<uint16_t> withNotice;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) withNotice.push_back(p.host.Back(x, y));
    DrawMatch(*p.host.Form, hostMatch.Session()->Match().State);
    // The notice's text stands on a panel 24 pixels in from either edge: the panel's fill and
    // frame are read where no text can be (left of the text's 40 pixels), in the panel's middle row.
    int top = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
      if (withNotice[std::size_t(y * w + 30)] == p.host.Back(30, y)) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    ASSERT_GE(top, 0) << "the notice's panel is drawn";
    const int middle = (top + bottom) / 2;
    const uint16_t fill = withNotice[std::size_t(middle * w + 30)], frame = withNotice[std::size_t(middle * w + 24)];
    int changed = 0, textNearTheEdge = 0, beyondThePanel = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint16_t shown = withNotice[std::size_t(y * w + x)];
        if (shown == p.host.Back(x, y)) continue;
        ++changed;
        if (x >= w - 24) ++beyondThePanel;
        if (x >= w - 40 && shown != fill && shown != frame) ++textNearTheEdge;
      }
    }
    EXPECT_GT(changed, 500) << "the notice is drawn";
    EXPECT_EQ(beyondThePanel, 0) << "pixels of the notice within 24 pixels of the right edge";
    EXPECT_EQ(textNearTheEdge, 0) << "pixels of the notice's text within 40 pixels of the right edge";
    hostMatch.Left(*p.host.Form);
    guestMatch.Left(*p.guest.Form);
  }
}

}  // namespace
}  // namespace brastelon
