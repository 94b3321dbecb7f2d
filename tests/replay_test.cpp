// Recording a match and playing it back: the same match at every frame, across Escape and back,
// a change of resolution and panning switched on (which seeds the generator afresh); a damaged
// or foreign file is refused with a message that says so.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "match/MatchFrame.h"
#include "net/Replay.h"
#include "net/ReplayForm.h"
#include "platform/base/errors.h"
#include "support/child.h"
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
  std::vector<ReplayEntry> entries;
  std::size_t at = replay->First;
  for (ReplayEntry e{}; replay->NextEntry(at, e);) entries.push_back(e);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].What, ReplayEntry::kSeed);
  EXPECT_EQ(entries[0].Value, 42u);
  EXPECT_EQ(entries[2].What, ReplayEntry::kFrame);
  EXPECT_EQ(entries[2].Value, 0x123456789u);
  EXPECT_FALSE(LoadReplay(folder / "none.replay", "test", error));
  EXPECT_NE(error.find("there is no such file"), std::string::npos) << error;
  // A folder where the file would go: nothing is made there, and the message says so.
  EXPECT_NE(SaveReplay(folder.Path(), log), "");
}

// What a recording may go onto, checked when the game starts (before anything is played) and again
// at the save: nothing yet, an empty file or a replay; a file of any other kind (the game's own
// wallpaper.jpg or Config.ini) is kept, and its message names it; where no file can be made, the
// system says why. Nothing is left in the folder by the check.
TEST(Replay, ARecordingGoesOnlyWhereAFileCanBeMadeAndNeverOverAFileOfAnotherKind) {
  testing::TempFolder folder;
  ReplayLog log("test", 640, 480);
  log.Seeded(42);
  const std::string jpeg = "\xFF\xD8\xFF\xE0 a picture", settings = "[options]\r\nresolution=1\r\n";
  const std::string longName = folder / (std::string(300, 'n') + ".replay");
  std::filesystem::create_directory(folder / "a folder");
  struct Case {
    std::string name;     // in the folder, or a path when it starts with '/'
    std::string content;  // put there first, when not empty
    std::string said;     // by the check and the save, <P> the path; "" when the recording may go there
  };
  const Case cases[] = {
      {"match.replay", "", ""},
      {"empty.replay", "\x01", ""},  // made empty below
      {"old.replay", ReplayLog("0.9", 800, 600).Bytes(), ""},
      {"wallpaper.jpg", jpeg, "The replay cannot be written to <P>: what is there is not a replay of this game, so it is kept."},
      {"Config.ini", settings, "The replay cannot be written to <P>: what is there is not a replay of this game, so it is kept."},
      {"short", "BRASTELON", "The replay cannot be written to <P>: what is there is not a replay of this game, so it is kept."},
      {"a folder", "", "The replay cannot be written to <P>: what is there is not a replay of this game, so it is kept. (Is a directory)"},
      {"/nonexistent/x.replay", "", "The replay cannot be written to <P>: no file can be made there. (No such file or directory)"},
      {longName, "", "The replay cannot be written to <P>: no file can be made there. (File name too long)"},
  };
  for (const Case& c : cases) {
    const std::string path = c.name[0] == '/' ? c.name : folder / c.name;
    SCOPED_TRACE(c.name.substr(0, 40));
    if (c.content == "\x01") testing::WriteFile(path, "");
    else if (!c.content.empty()) testing::WriteFile(path, c.content);
    std::string said = c.said;
    if (const std::size_t at = said.find("<P>"); at != std::string::npos) said.replace(at, 3, path);
    EXPECT_EQ(CheckReplayTarget(path), said);
    EXPECT_EQ(SaveReplay(path, log), said);
    if (said.empty()) {
      EXPECT_EQ(testing::ReadFile(path), log.Bytes());
    } else if (!c.content.empty()) {
      EXPECT_EQ(testing::ReadFile(path), c.content) << "kept as it was";
    }
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Config.ini", "a folder", "empty.replay", "match.replay", "old.replay", "short",
                                             "wallpaper.jpg"}))
      << "nothing else made in the folder";

  // A folder the player may not write.
  testing::TempFolder readOnly;
  ::chmod(readOnly.Path().c_str(), ::geteuid() == 0 ? 0755 : 0555);
  const auto said = testing::MessageInChild(true, [&] {
    throw PlatformError(CheckReplayTarget(readOnly / "match.replay") + " / " + SaveReplay(readOnly / "match.replay", log));
  });
  ::chmod(readOnly.Path().c_str(), 0700);
  ASSERT_TRUE(said);
  const std::string refused = "The replay cannot be written to " + (readOnly / "match.replay") +
                              ": no file can be made there. (Permission denied)";
  EXPECT_EQ(*said, refused + " / " + refused);
}

// A replay of the largest size, read and played: it costs about its file's size beyond what the
// game had (not several times that), and once played that is given back. (Draws, five bytes each,
// are the entries that took the most memory each.)
TEST(Replay, PlayingTheLargestReplayCostsAboutItsFileAndGivesItBackAtTheEnd) {
  testing::TempFolder folder;
  constexpr std::size_t kLargest = 64u << 20;
  std::string bytes = ReplayLog("test", 640, 480).Bytes();
  {
    ReplayLog log("test", 640, 480);
    log.Seeded(7);
    log.Frame(640, 480, 0, InputStates{});
    log.FrameDone();
    bytes = log.Bytes();
  }
  const std::string draw = std::string("R") + std::string("\x05\x00\x00\x00", 4);
  std::ofstream(folder / "large.replay", std::ios::binary)
      << bytes << [&] {
           std::string draws;
           draws.reserve(kLargest - bytes.size());
           while (draws.size() + draw.size() <= kLargest - bytes.size()) draws += draw;
           return draws;
         }();
  ASSERT_LE(std::filesystem::file_size(folder / "large.replay"), kLargest);
  const testing::ChildOutcome outcome = testing::RunInChild(
      [&] {
        auto residentKb = [](const char* field) {
          std::ifstream status("/proc/self/status");
          for (std::string line; std::getline(status, line);) {
            if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
          }
          return -1L;
        };
        const long before = residentKb("VmRSS:");
        std::string error;
        auto replay = LoadReplay(folder / "large.replay", "test", error);
        if (!replay) return error;
        ReplayMatch played(std::move(*replay), MatchSizes{640, 480, 20, 100, 16, 16});
        int frames = 0;
        while (played.Next()) {
          played.Step();
          ++frames;
        }
        played.Release();
        const long peak = residentKb("VmHWM:"), after = residentKb("VmRSS:");
        return std::to_string(frames) + " frame, peak " + std::to_string((peak - before) >> 10) + " MiB more, after " +
               std::to_string(std::max(0L, after - before) >> 10) + " MiB more";
      },
      120);
  ASSERT_TRUE(outcome.finished) << (outcome.timedOut ? "still running after 120 s" : "the child did not finish");
  int frames = -1;
  long peak = -1, after = -1;
  ASSERT_EQ(std::sscanf(outcome.said.c_str(), "%d frame, peak %ld MiB more, after %ld MiB more", &frames, &peak, &after), 3)
      << outcome.said;
  EXPECT_EQ(frames, 1);
  // Twice the file, with room for the allocator's own.
  EXPECT_LE(peak, 2 * 64 + 16) << outcome.said;
#if !defined(__SANITIZE_ADDRESS__)  // which keeps freed memory aside for a while (its quarantine)
  EXPECT_LE(after, 16) << outcome.said;
#endif
}

}  // namespace
}  // namespace brastelon
