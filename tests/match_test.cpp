// The match: paddles and their limits, the ball's contacts, points and serves,
// the computer opponent, the score text and the frame's pixels.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "match/Ball.h"
#include "match/Computer.h"
#include "match/MatchFrame.h"
#include "support/game.h"
#include "support/speakers.h"

namespace brastelon {
namespace {

using testing::Game;
using testing::GameOptions;
namespace vk = testing::vk;

const char* const k800 = "[options]\r\nresolution=1\r\n";

// A match in two-player mode, the field clear of the computer's moves.
struct Match : Game {
  explicit Match(GameOptions o = {}) : Game(std::move(o)) {
    S().GameScreen = kMatchScreen;
    S().PlayMode = 1;
  }
};

// A match on a sound card pumped by hand: every hit starts a voice that
// sounds until it is heard.
struct HeardMatch {
  explicit HeardMatch(const char* config = "") : g(Options(config)) {}
  TWaveCollectionItem& Boom() { return g.Form->DXWaveList1.Items.Find("boom"); }
  std::size_t Hits() { return Boom().VoiceCount(); }
  // Where everything played so far was heard from.
  char Side() { return testing::Side(testing::PlayOut(speakers, Boom().Wave().Frames() + 16)); }

  testing::Speakers speakers;  // before the game, which opens it
  Match g;

 private:
  GameOptions Options(const char* config) {
    GameOptions o{config};
    o.audio = std::make_unique<testing::SpeakerOutput>(speakers);
    return o;
  }
};

TEST(Paddles, LimitsKeepEachPaddleInItsHalf) {
  struct Case {
    const char* config;
    TPlayer p1, p2;          // before the frame
    TPlayer wantP1, wantP2;  // after it
  };
  const Case cases[] = {
      {"", {-5, -5}, {100, -1}, {0, 0}, {320, 0}},
      {"", {300, 400}, {700, 400}, {287, 351}, {607, 351}},
      {"", {287, 351}, {320, 351}, {287, 351}, {320, 351}},  // touching at the centre line
      {"", {288, 0}, {319, 0}, {287, 0}, {320, 0}},
      {k800, {367, 471}, {400, 471}, {367, 471}, {400, 471}},
      {k800, {368, 472}, {768, 472}, {367, 471}, {767, 471}},
      {"", {0, 176}, {767, 471}, {0, 176}, {607, 351}},  // after a change from 800x600
  };
  for (const Case& c : cases) {
    Match g(GameOptions{c.config});
    g.S().Player1 = c.p1;
    g.S().Player2 = c.p2;
    PaddleLimits(*g.Form);
    EXPECT_EQ(g.S().Player1.X, c.wantP1.X);
    EXPECT_EQ(g.S().Player1.Y, c.wantP1.Y);
    EXPECT_EQ(g.S().Player2.X, c.wantP2.X);
    EXPECT_EQ(g.S().Player2.Y, c.wantP2.Y);
  }
}

// The paddles after the resolution row of the options screen and the main
// menu's two-player row, clicked as a player does: the next frame brings them
// within the new field, and a ball beyond the new right edge is the left
// player's point; in a larger field they reach its new limits.
TEST(Paddles, LimitsFollowAResolutionChangedThroughTheOptions) {
  struct Case {
    const char* config;
    TPlayer p1, p2;
    TBall ball;
    std::set<uint32_t> held;
    int frames;
    int wantW;
    TPlayer wantP1, wantP2;
    int wantScore1;
  };
  const Case cases[] = {
      {k800, {367, 471}, {767, 471}, {700, 300, 0, 10, 0}, {}, 1, 640, {287, 351}, {607, 351}, 1},
      {"", {287, 351}, {320, 351}, {0, 0, 1, 0, 0}, {vk::D, vk::S, vk::Right, vk::Down}, 160, 800, {367, 471},
       {767, 471}, 0},
  };
  for (const Case& c : cases) {
    Game g(GameOptions{c.config});
    g.S().Player1 = c.p1;
    g.S().Player2 = c.p2;
    g.S().Ball = c.ball;
    g.Click(100, 230);  // options
    g.Click(100, 210);  // resolution
    g.Click(100, 290);  // back
    g.Click(100, 210);  // two players
    ASSERT_EQ(g.S().GameScreen, kMatchScreen);
    ASSERT_EQ(g.W(), c.wantW);
    g.Input.Down = c.held;
    g.Frames(c.frames);
    EXPECT_EQ(g.S().Player1.X, c.wantP1.X) << c.wantW;
    EXPECT_EQ(g.S().Player1.Y, c.wantP1.Y) << c.wantW;
    EXPECT_EQ(g.S().Player2.X, c.wantP2.X) << c.wantW;
    EXPECT_EQ(g.S().Player2.Y, c.wantP2.Y) << c.wantW;
    EXPECT_EQ(g.S().Player1.Score, c.wantScore1) << c.wantW;
  }
}

TEST(Paddles, KeysMoveBothPaddlesAndOpposedKeysCancel) {
  Match g;
  g.S().Player1 = {100, 100, 0};
  g.S().Player2 = {400, 100, 0};
  g.Hold({vk::S, vk::D});
  g.Frame();
  EXPECT_EQ(g.S().Player1.X, 103);
  EXPECT_EQ(g.S().Player1.Y, 105);
  g.Hold({vk::Up, vk::Left});
  g.Frame();
  EXPECT_EQ(g.S().Player2.X, 397);
  EXPECT_EQ(g.S().Player2.Y, 95);
  g.Hold({vk::W, vk::S, vk::A, vk::D, vk::Up, vk::Down, vk::Left, vk::Right});
  g.Frame();
  EXPECT_EQ(g.S().Player1.X, 103);
  EXPECT_EQ(g.S().Player1.Y, 105);
  EXPECT_EQ(g.S().Player2.X, 397);
  EXPECT_EQ(g.S().Player2.Y, 95);
  // One player: the arrows belong to nobody.
  g.S().PlayMode = 0;
  g.Hold({vk::Up, vk::Left});
  g.Frame();
  EXPECT_EQ(g.S().Player2.Y, 95);
}

TEST(Ball, ContactWindowsAtBothPaddles) {
  struct Case {
    bool left;   // the left paddle at X 0, else the right one at 607
    int32_t x, y;
    bool returned;
  };
  const Case cases[] = {
      {true, 4, 150, true},    {true, 32, 150, true},   {true, 3, 150, false},   {true, 33, 150, false},
      {true, 20, 101, true},   {true, 20, 228, true},   {true, 20, 100, false},  {true, 20, 229, false},
      {true, 20, 90, false},  // its lower rows overlap, but only the top edge counts
      {false, 579, 150, true}, {false, 607, 150, true}, {false, 578, 150, false}, {false, 608, 150, false},
      {false, 590, 101, true}, {false, 590, 228, true}, {false, 590, 100, false}, {false, 590, 229, false},
  };
  for (const Case& c : cases) {
    Match g;
    g.S().Player1 = {0, 100, 0};
    g.S().Player2 = {607, 100, 0};
    g.S().Ball = {c.x, c.y, 0, c.left ? -10 : 10, 3};
    if (c.left)
      LeftPaddleContact(*g.Form);
    else
      RightPaddleContact(*g.Form);
    const int32_t want = (c.left ? -10 : 10) * (c.returned ? -1 : 1);
    EXPECT_EQ(g.S().Ball.VX, want) << (c.left ? "left" : "right") << " x " << c.x << " y " << c.y;
    EXPECT_EQ(g.S().Ball.VY, 3);
  }
}

TEST(Ball, MovingAwayIsNotReturned) {
  Match g;
  g.S().Player1 = {0, 100, 0};
  g.S().Ball = {27, 150, 0, 10, 0};  // just served: 6 pixels deep, flying off
  LeftPaddleContact(*g.Form);
  EXPECT_EQ(g.S().Ball.VX, 10);
}

TEST(Ball, PointsOnTheLeftEdgeOfTheBall) {
  struct Case {
    int32_t x;
    int p1, p2, serve;
  };
  for (const Case c : {Case{-1, 0, 1, 2}, Case{0, 0, 0, 0}, Case{640, 0, 0, 0}, Case{641, 1, 0, 1}}) {
    Match g;
    g.S().Ball = {c.x, 200, 0, 10, 2};
    Scoring(*g.Form);
    EXPECT_EQ(g.S().Player1.Score, c.p1) << c.x;
    EXPECT_EQ(g.S().Player2.Score, c.p2) << c.x;
    EXPECT_EQ(g.S().Ball.Serve, c.serve) << c.x;
  }
}

TEST(Ball, HitPanByTheBallsLeftEdge) {
  struct Case {
    int32_t x;
    int w;
    int32_t pan;
  };
  for (const Case c : {Case{0, 640, 7000}, Case{320, 640, 0}, Case{640, 640, -7000}, Case{4, 640, 6912},
                       Case{32, 640, 6300}, Case{579, 640, -5666}, Case{607, 640, -6278}, Case{0, 800, 7000},
                       Case{400, 800, 0}, Case{401, 800, -18}})
    EXPECT_EQ(HitPan(c.x, c.w), c.pan) << c.x << " on " << c.w;
}

// The knock of a return in a whole match frame: with panning on, from the
// side opposite the returning paddle, by the ball's left edge at the return;
// with panning off, at the pan the sound last had.
TEST(HitSound, PannedByTheBallWithPanningOnAndAsLastSetWithItOff) {
  struct Case {
    const char* config;
    int sound3D, panBefore;
    bool left;  // returned by the left paddle at X 0, else by the right one at the right edge
    int32_t ballX;
    int32_t wantPan;
    char wantSide;
  };
  const Case cases[] = {
      {"", 1, 0, true, 20, 6562, 'R'},  // -6562.5, the half to even
      {"", 1, 0, false, 590, -5906, 'L'},
      {k800, 1, 0, true, 20, 6650, 'R'},
      {k800, 1, 0, false, 745, -6038, 'L'},  // -6037.5
      {"", 1, -7000, true, 20, 6562, 'R'},   // the pan before plays no part
      {"", 0, 0, true, 20, 0, 'C'},
      {"", 0, -7000, true, 20, -7000, 'L'},  // as the last hit with panning on left it
      {"", 0, 7000, false, 590, 7000, 'R'},
  };
  for (const Case& c : cases) {
    HeardMatch m(c.config);
    Match& g = m.g;
    g.S().Sound3D = uint8_t(c.sound3D);
    m.Boom().SetPan(c.panBefore);
    g.S().Player1 = {0, 100, 0};
    g.S().Player2 = {g.W() - 33, 100, 0};
    g.S().Ball = {c.ballX, 150, 0, c.left ? -10 : 10, 0};
    g.Frame();
    const std::string what = std::to_string(g.W()) + " wide, ball at " + std::to_string(c.ballX) + ", 3d " +
                             std::to_string(c.sound3D);
    EXPECT_EQ(g.S().Ball.VX, c.left ? 10 : -10) << what;
    EXPECT_EQ(m.Hits(), 1u) << what;
    EXPECT_EQ(m.Boom().Pan(), c.wantPan) << what;
    EXPECT_EQ(m.Side(), c.wantSide) << what;
  }
}

// Face to face at the centre line, both paddles can return the ball in one
// frame: each return knocks, and the two reversals leave VX as it was.
TEST(HitSound, BothPaddlesReturningInOneFrameKnockTwice) {
  struct Case {
    int32_t vx, wantVX;
    std::size_t hits;
  };
  for (const Case c : {Case{-10, -10, 2}, Case{10, -10, 1}}) {
    HeardMatch m;
    m.g.S().Player1 = {287, 100, 0};
    m.g.S().Player2 = {320, 100, 0};
    m.g.S().Ball = {300, 150, 0, c.vx, 0};
    m.g.Frame();
    EXPECT_EQ(m.g.S().Ball.VX, c.wantVX) << c.vx;
    EXPECT_EQ(m.Hits(), c.hits) << c.vx;
  }
}

// A ball resting on one paddle lies inside that paddle's reach and, with the
// other paddle brought to the centre line, inside the other's too: it is
// turned and knocks in every frame, and stays at rest. VX 0, as at the start
// of a run, moves towards neither and is never turned.
TEST(Ball, ARestingBallBetweenBothPaddlesIsTurnedInEveryFrame) {
  struct Case {
    uint8_t serve;
    int32_t vx;
    std::vector<std::size_t> hitsAfterEachFrame;
    int32_t restX;
  };
  const Case cases[] = {
      {1, 10, {1, 3, 5, 7}, 287 + 33 - 6},  // the right paddle turns it first
      {1, -10, {2, 4, 6, 8}, 314},
      {2, -10, {2, 4, 6, 8}, 320 - 29 + 5},
      {2, 0, {0, 0, 0, 0}, 296},
  };
  for (const Case& c : cases) {
    HeardMatch m;
    Match& g = m.g;
    g.S().Player1 = {287, 100, 0};
    g.S().Player2 = {320, 100, 0};
    g.S().Ball = {c.restX, 150, c.serve, c.vx, 0};
    for (std::size_t f = 0; f < c.hitsAfterEachFrame.size(); ++f) {
      g.Frame();
      EXPECT_EQ(m.Hits(), c.hitsAfterEachFrame[f]) << "serve " << int(c.serve) << " vx " << c.vx << " frame " << f;
      EXPECT_EQ(g.S().Ball.VX, c.vx == 0 ? 0 : -10) << "serve " << int(c.serve) << " frame " << f;
      EXPECT_EQ(g.S().Ball.Serve, c.serve);
      EXPECT_EQ(g.S().Ball.X, c.restX);
      EXPECT_EQ(g.S().Ball.Y, 150);
    }
  }
}

TEST(Ball, WallsTurnTheVerticalSpeed) {
  struct Case {
    int32_t y, vy, want;
  };
  for (const Case c : {Case{-1, -4, 4}, Case{0, -4, -4}, Case{451, 6, 6}, Case{452, 6, -6}, Case{450, 6, 6}}) {
    Match g;
    g.S().Ball = {300, c.y, 0, 10, c.vy};
    WallBounces(*g.Form);
    EXPECT_EQ(g.S().Ball.VY, c.want) << c.y;
  }
}

TEST(Serve, PersonsServeDrawsOnceMoreOnZero) {
  struct Case {
    std::vector<int> draws;
    int32_t vy;
  };
  for (const Case& c : {Case{{4, 0, 4}, 8}, Case{{0, 4, 0}, -4}, Case{{2, 4, 2, 1, 0, 0}, 1},
                        Case{{1, 2, 1, 3, 3, 0}, 0}}) {
    Match g;
    g.Random.Next.assign(c.draws.begin(), c.draws.end());
    g.S().Ball.Serve = 1;
    g.Hold({vk::Space});
    g.Form->DXInput1.Update();
    LeftServe(*g.Form);
    EXPECT_EQ(g.S().Ball.Serve, 0);
    EXPECT_EQ(g.S().Ball.VX, 10);
    EXPECT_EQ(g.S().Ball.VY, c.vy);
    for (int n : g.Random.Asked) EXPECT_EQ(n, 5);
  }
}

TEST(Serve, RightPlayersServeLeavesLeftInItsFirstFrame) {
  Match g;
  g.Random.Next = {1, 0, 0};
  g.Hold({vk::Enter});
  const int32_t restX = g.S().Ball.X;
  g.Frame();
  EXPECT_EQ(g.S().Ball.Serve, 0);
  EXPECT_EQ(g.S().Ball.VX, -10);
  EXPECT_EQ(g.S().Ball.VY, 1);
  EXPECT_EQ(g.S().Ball.X, restX - 10);
}

TEST(Serve, KeysOfTheWrongSideDoNothing) {
  Match g;  // the ball rests on the right paddle
  g.Hold({vk::Space});
  g.Frame();
  EXPECT_EQ(g.S().Ball.Serve, 2);
  g.S().Ball.Serve = 1;
  g.Hold({vk::Enter});
  g.Frame();
  EXPECT_EQ(g.S().Ball.Serve, 1);
  EXPECT_EQ(g.S().Ball.X, 0 + 33 - 6);
  EXPECT_EQ(g.S().Ball.Y, 176 + 50);
}

TEST(Computer, TracksTheTopEdgeWithADeadBand) {
  struct Case {
    int32_t ballY, vx, wantY;
  };
  for (const Case c : {Case{194, 10, 100}, Case{195, 10, 105}, Case{134, 10, 100}, Case{133, 10, 95},
                       Case{400, -10, 100}, Case{0, 0, 100}}) {
    Match g;
    g.S().PlayMode = 0;
    g.S().Player2 = {607, 100, 0};
    g.S().Ball = {300, c.ballY, 0, c.vx, 0};
    ComputerMove(*g.Form);
    EXPECT_EQ(g.S().Player2.Y, c.wantY) << c.ballY;
    EXPECT_EQ(g.S().Player2.X, 608);  // the push, taken back by the limits
  }
}

TEST(Computer, ServesAtOnceWithoutASecondDraw) {
  Match g;
  g.S().PlayMode = 0;
  g.Random.Next = {2, 4, 2};
  g.Frame();
  EXPECT_EQ(g.S().Ball.Serve, 0);
  EXPECT_EQ(g.S().Ball.VX, -10);
  EXPECT_EQ(g.S().Ball.VY, 0);
  EXPECT_EQ(g.Random.Asked.size(), 3u);
  EXPECT_EQ(g.S().Ball.X, 583 - 10);
}

// After the left player's point the ball rests on the left paddle with the VX
// it left the field with, towards the computer, so the computer follows it up
// and down with the left paddle, 30 pixels of dead band behind.
TEST(Computer, FollowsTheBallRestingOnTheLeftPaddle) {
  struct Case {
    uint32_t key;
    int held, after;
    int32_t wantYHeld, wantYAfter;
  };
  for (const Case c : {Case{vk::W, 20, 5, 96, 91}, Case{vk::S, 20, 5, 231, 236}}) {
    Match g;
    g.S().PlayMode = 0;
    g.S().Player1 = {0, 176, 0};
    g.S().Player2 = {607, 176, 0};
    g.S().Ball = {650, 226, 0, 10, 0};  // beyond the right edge: the left player's point
    g.Frame();
    ASSERT_EQ(g.S().Player1.Score, 1);
    ASSERT_EQ(g.S().Ball.Serve, 1);
    ASSERT_EQ(g.S().Player2.Y, 176);  // the ball at 226 lay within the dead band
    g.Hold({c.key});
    g.Frames(c.held);
    EXPECT_EQ(g.S().Ball.Y, g.S().Player1.Y + 50);
    EXPECT_EQ(g.S().Player2.Y, c.wantYHeld) << char(c.key);
    g.Release();
    g.Frames(c.after);
    EXPECT_EQ(g.S().Player2.Y, c.wantYAfter) << char(c.key);
    EXPECT_EQ(g.S().Player2.X, 607);
    EXPECT_EQ(g.S().Ball.Serve, 1);
    EXPECT_EQ(g.S().Ball.VX, 10);
  }
}

TEST(Computer, DriftsBackToTheRightEdge) {
  Match g(GameOptions{k800});
  g.S().PlayMode = 0;
  g.S().Player2.X = 400;
  g.S().Ball = {100, 300, 0, -10, 0};
  int frames = 0;
  while (g.S().Player2.X < 767 && frames < 1000) {
    g.S().Ball = {100, 300, 0, -10, 0};
    g.Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 367);
  g.Frame();
  EXPECT_EQ(g.S().Player2.X, 767);
}

// A full rally at 640x480: the left player serves flat, the computer returns,
// the left player misses, and the computer scores and serves again.
TEST(Rally, FrameByFrame) {
  Match g;
  g.S().PlayMode = 0;
  g.S().Ball.Serve = 1;
  g.Random.Next = {0, 0, 0, 0, 0, 0};  // a flat serve
  g.Frame();  // the ball lies on the left paddle
  EXPECT_EQ(g.S().Ball.X, 27);
  g.Hold({vk::Space});
  g.Frame();
  g.Release();
  EXPECT_EQ(g.S().Ball.VX, 10);
  EXPECT_EQ(g.S().Ball.X, 37);
  int frames = 0;
  while (g.S().Ball.VX > 0 && frames < 100) g.Frame(), ++frames;
  // Returned by the computer at the first X inside its window.
  EXPECT_EQ(g.S().Ball.VX, -10);
  EXPECT_GE(g.S().Ball.X + 10, 579);
  g.S().Player1.Y = 0;  // the left player is elsewhere
  frames = 0;
  while (g.S().Player2.Score == 0 && frames < 100) g.Frame(), ++frames;
  EXPECT_EQ(g.S().Player2.Score, 1);
  EXPECT_EQ(g.S().Ball.Serve, 2);
  EXPECT_EQ(g.S().Ball.X, g.S().Player2.X - 24);  // at rest on the computer's paddle in the same frame
  g.Frame();
  EXPECT_EQ(g.S().Ball.Serve, 0);
  EXPECT_EQ(g.S().Ball.VX, -10);
}

TEST(MatchDrawing, FieldPaddlesBallAndBackground) {
  Match g(GameOptions{"", true, 64, 48});
  g.Frame();
  EXPECT_EQ(g.Shown(639, 479), 200);  // the field colour where nothing lies
  EXPECT_EQ(g.Shown(100, 100), 200);  // right of the small background
  EXPECT_NE(g.Shown(40, 40), 200);    // the background picture at the top-left
  EXPECT_NE(g.Shown(16, 176 + 64), 200);  // the left paddle
  EXPECT_NE(g.Shown(607 + 16, 176 + 64), 200);
}

TEST(MatchDrawing, ScoresAreWrittenAtTheirCorners) {
  Match h;
  h.S().Player1.Score = 7;
  h.S().Player2.Score = 42;
  h.S().Player1.Y = 300;
  h.Frame();
  auto whiteIn = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += h.Shown(x, y) == 0xFFFF;
    return n;
  };
  EXPECT_GT(whiteIn(10, 10, 40, 40), 20);
  EXPECT_GT(whiteIn(590, 10, 640, 40), 20);
  EXPECT_EQ(whiteIn(0, 0, 10, 10), 0);
  EXPECT_EQ(whiteIn(100, 10, 580, 40), 0);
  TCanvas& canvas = h.Form->DXDraw1.Canvas();
  EXPECT_FALSE(canvas.Held());
  EXPECT_EQ(canvas.Brush.Style(), bsClear);
  EXPECT_EQ(canvas.Font.Name, "arial");
  EXPECT_EQ(canvas.Font.Size, 20);
}

}  // namespace
}  // namespace brastelon
