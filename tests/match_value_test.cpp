// The match held as a value: stepped from a frame's input states alone, it goes exactly where
// the form's own match frame goes, and says where it sounds.
#include <gtest/gtest.h>

#include <random>

#include "match/MatchFrame.h"
#include "match/MatchRules.h"
#include "support/game.h"

namespace brastelon {
namespace {

using testing::Game;
using testing::GameOptions;
namespace vk = testing::vk;

// The keys a match is played with; a script holds a few of them at a time.
const uint32_t kMatchKeys[] = {vk::W, vk::S, vk::A, vk::D, vk::Space, vk::Up, vk::Down, vk::Left, vk::Right, vk::Enter};

// Holds random keys for random stretches of frames, the same for the same seed.
struct KeyScript {
  explicit KeyScript(uint32_t seed) : rng(seed) {}
  std::set<uint32_t> Next() {
    if (left-- <= 0) {
      left = int(rng() % 20);
      held.clear();
      for (uint32_t key : kMatchKeys)
        if (rng() % 3 == 0) held.insert(key);
    }
    return held;
  }
  std::mt19937 rng;
  std::set<uint32_t> held;
  int left = 0;
};

TEST(MatchValue, StepsAsTheFormsMatchFrameDoes) {
  struct Case {
    const char* config;
    uint8_t playMode;
    uint64_t seed;
  };
  const Case cases[] = {
      {"", 1, 1}, {"", 0, 2}, {"[options]\r\nresolution=1\r\n", 1, 3}, {"[options]\r\nresolution=1\r\n", 0, 4},
      {"[options]\r\n3d_sound=1\r\n", 1, 5},
  };
  for (const Case& c : cases) {
    Game g(GameOptions{c.config});
    // The form draws what a generator of the same seed draws.
    SeededRandom draws;
    draws.Seed(c.seed);
    for (int i = 0; i < 50000; ++i) g.Random.Next.push_back(draws.Random(5));
    MatchValue value;
    value.State = StartingMatch(SizesOf(*g.Form));
    value.PlayMode = c.playMode;
    value.Random.Seed(c.seed);
    ASSERT_EQ(value.State, (MatchState{g.S().Player1, g.S().Player2, g.S().Ball}));

    g.S().GameScreen = kMatchScreen;
    g.S().PlayMode = c.playMode;
    KeyScript script(uint32_t(c.seed));
    int hits = 0;
    for (int frame = 0; frame < 2000; ++frame) {
      g.Input.Down = script.Next();
      g.Frame();
      const TBall before = value.State.Ball;
      const MatchSounds sounds = value.Step(SizesOf(*g.Form), HeldStates(g.Form->DXInput1));
      hits += sounds.Hits;
      ASSERT_EQ(value.State, (MatchState{g.S().Player1, g.S().Player2, g.S().Ball})) << "frame " << frame;
      // A return turns the ball; nothing else in a frame does that with the ball in flight both before and after.
      if (before.Serve == 0 && value.State.Ball.Serve == 0) {
        ASSERT_EQ(sounds.Hits % 2 == 1, (before.VX > 0) != (value.State.Ball.VX > 0)) << "frame " << frame;
      }
    }
    EXPECT_GT(hits, 3) << "the script returns the ball";
    const int points = value.State.Player1.Score + value.State.Player2.Score;
    EXPECT_GT(points, 1) << "the script plays a match";
    EXPECT_EQ(value.Random.Draws(), 50000 - g.Random.Next.size());
  }
}

}  // namespace
}  // namespace brastelon
