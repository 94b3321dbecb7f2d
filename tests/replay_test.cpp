// Recording a match and playing it back: the same match at every frame, across Escape and back,
// a change of resolution and panning switched on (which seeds the generator afresh); a damaged
// or foreign file is refused with a message that says so.
#include <gtest/gtest.h>

#include <random>

#include "match/MatchFrame.h"
#include "net/Replay.h"
#include "net/ReplayForm.h"
#include "support/game.h"

namespace brastelon {
namespace {

using testing::Game;
using testing::GameOptions;
namespace vk = testing::vk;

const uint32_t kMatchKeys[] = {vk::W, vk::S, vk::A, vk::D, vk::Space, vk::Up, vk::Down, vk::Left, vk::Right, vk::Enter};

// Frames of a match with random keys held for random stretches.
void Play(Game& g, std::mt19937& rng, int frames) {
  std::set<uint32_t> held;
  for (int f = 0; f < frames; ++f) {
    if (rng() % 12 == 0) {
      held.clear();
      for (uint32_t key : kMatchKeys)
        if (rng() % 3 == 0) held.insert(key);
    }
    g.Input.Down = held;
    g.Frame();
  }
  g.Release();
}

void Escape(Game& g) {
  g.Hold({vk::Escape});
  g.Frame();
  g.Release();
  g.Frame();
}

// Each match frame's state, as a recording game sees it.
struct Watcher : MatchRecorder {
  explicit Watcher(ReplayLog& log) : recorder(log) {}
  void Frame(const TForm1& form, InputStates held) override {
    recorder.Frame(form, held);
    pending = true;
  }
  void FrameDone() override { recorder.FrameDone(); }
  ReplayRecorder recorder;
  bool pending = false;
};

struct Recorded {
  std::string bytes;
  std::vector<MatchState> states;  // after each match frame
};

// The game's generator seeded from a count, not the clock: the same session at every run (with the
// clock's seeds a script could go a whole session without a point).
struct CountedRandom : LoggedRandom {
  explicit CountedRandom(uint64_t first) : next(first) {}
  void Randomize() override { Seed(next++); }
  uint64_t next;
};

Recorded RecordASession(uint32_t seed) {
  CountedRandom random(seed * 1000);
  GameOptions o{"[options]\r\n3d_sound=0\r\n"};
  o.random = &random;
  Game g(std::move(o));
  ReplayLog log("test", g.W(), g.H());
  random.StartLog(log);
  Watcher watcher(log);
  g.Form->Recorder = &watcher;
  Recorded r;
  std::mt19937 rng(seed);
  auto kept = [&] {
    if (watcher.pending) r.states.push_back({g.S().Player1, g.S().Player2, g.S().Ball});
    watcher.pending = false;
  };
  auto play = [&](int frames) {
    for (int f = 0; f < frames; ++f) {
      Play(g, rng, 1);
      kept();
    }
  };
  auto escape = [&] {
    g.Hold({vk::Escape});
    g.Frame();
    kept();  // a match frame too, Escape held
    g.Release();
    g.Frame();
  };
  g.Click(100, 210);  // two players
  play(300);
  escape();
  g.Click(100, 230);  // options
  g.Click(100, 210);  // resolution: 800x600
  g.Click(100, 250);  // panning on: a new seed
  EXPECT_EQ(g.S().Sound3D, 1);
  escape();
  g.Click(100, 210);  // two players again
  play(300);
  escape();
  g.Click(100, 190);  // one player
  play(300);
  EXPECT_EQ(g.W(), 800);
  r.bytes = log.Bytes();
  return r;
}

TEST(Replay, PlaysTheRecordedMatchFrameForFrame) {
  for (uint32_t seed : {1u, 2u}) {
    const Recorded r = RecordASession(seed);
    ASSERT_EQ(r.states.size(), 902u);
    ASSERT_GT(r.states.back().Player1.Score + r.states.back().Player2.Score, 0) << "the script scores";
    // Played back on a game of other settings: the replay's sizes, its own generator.
    Game g(GameOptions{"[options]\r\nresolution=1\r\n"});
    const GameState before = g.S();
    std::string error;
    auto replay = ParseReplay(r.bytes, "test", error);
    ASSERT_TRUE(replay) << error;
    ReplayPlayer player(*g.Form, std::move(*replay));
    player.Start(*g.Form);
    std::vector<int> widths;
    for (std::size_t f = 0; f < r.states.size(); ++f) {
      g.Frame();
      ASSERT_EQ(player.Match().State, r.states[f]) << "seed " << seed << " frame " << f;
      if (widths.empty() || widths.back() != g.W()) widths.push_back(g.W());
    }
    EXPECT_EQ(widths, (std::vector<int>{640, 800}));
    // Over: the main menu at the player's own size, the player's own match untouched.
    g.Frame();
    g.Frame();
    EXPECT_TRUE(player.Over());
    EXPECT_EQ(g.S().GameScreen, kMainMenuScreen);
    EXPECT_EQ(g.W(), 800);
    EXPECT_EQ(g.S().Player1, before.Player1);
    EXPECT_EQ(g.S().Ball, before.Ball);
    EXPECT_EQ(g.Form->Driver, nullptr);
  }
}

TEST(Replay, EscapeLeavesItForTheMainMenuAtTheOwnSize) {
  const Recorded r = RecordASession(7);
  Game g(GameOptions{"[options]\r\nresolution=1\r\n"});
  std::string error;
  ReplayPlayer player(*g.Form, *ParseReplay(r.bytes, "test", error));
  player.Start(*g.Form);
  g.Frames(10);
  EXPECT_EQ(g.W(), 640);
  Escape(g);
  EXPECT_EQ(g.S().GameScreen, kMainMenuScreen);
  EXPECT_EQ(g.W(), 800);
  EXPECT_EQ(g.Form->Driver, nullptr);
}

TEST(Replay, ADamagedOrForeignFileIsRefusedWithItsReason) {
  const std::string good = RecordASession(5).bytes;
  const std::size_t header = 17 + 1 + 4 + 4;  // magic, version length, "test", size
  struct Case {
    std::string bytes;
    std::string want;  // in the message
  };
  std::string badKind = good, cut = good, badSize = good, badStates = good;
  badKind[header] = 'Q';
  cut.resize(good.size() - 2);
  badSize[header - 4] = 1;  // the starting width
  const std::size_t frame = good.find('F', header);
  badStates[frame + 5] = char(0xF0);  // bits beyond the 36 states
  const Case cases[] = {
      {"", "not a replay of this game"},
      {"GIF89a....", "not a replay of this game"},
      {good.substr(0, 19), "cut short in its header"},
      {std::string(good).replace(18, 4, "tess"), "recorded by version tess of the game; this is version test"},
      {badKind, "damaged at byte 26 (an entry of no known kind)"},
      {cut, "cut short"},
      {badSize, "a picture size the game has not"},
      {badStates, "input states the game has not"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseReplay(c.bytes, "test", error));
    EXPECT_NE(error.find(c.want), std::string::npos) << error;
  }
  std::string error;
  EXPECT_TRUE(ParseReplay(good, "test", error)) << error;
}

TEST(Replay, IsWrittenAndReadThroughTheGamesFiles) {
  testing::TempFolder folder;
  ReplayLog log("test", 640, 480);
  log.Seeded(42);
  log.Frame(640, 480, 1, InputStates{0x123456789});
  ASSERT_EQ(SaveReplay(folder / "match.replay", log), "");
  std::string error;
  auto replay = LoadReplay(folder / "match.replay", "test", error);
  ASSERT_TRUE(replay) << error;
  ASSERT_EQ(replay->Entries.size(), 3u);
  EXPECT_EQ(replay->Entries[2].Value, 0x123456789u);
  EXPECT_FALSE(LoadReplay(folder / "none.replay", "test", error));
  EXPECT_NE(error.find("there is no such file"), std::string::npos) << error;
  // A folder where the file would go: nothing is made there, and the message says so.
  EXPECT_NE(SaveReplay(folder.Path(), log), "");
}

}  // namespace
}  // namespace brastelon
