#pragma once
// A match's input log: what a recording writes and a replay plays, frame for frame. It holds the
// picture size at the start, every seeding of the match's random generator, every change of the
// picture size and of the play mode, and each match frame's 36 input states, in their order.
//
// The file: "BRASTELON REPLAY\n", the version's length (one byte) and the version, the starting
// width and height (two bytes each, low byte first), then the entries, each a letter and its
// value: S and 8 bytes (a seed), P and 2 + 2 bytes (a picture size), M and 1 byte (a play mode),
// R and 4 bytes (a draw from 0 to the value less one), F and 5 bytes (a frame's input states,
// bit n for state n).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/Random.h"
#include "match/MatchRules.h"

namespace brastelon {

// The two picture sizes a match is played at.
bool IsMatchPictureSize(int width, int height);

class ReplayLog {
 public:
  // A log of a match that starts at this picture size.
  ReplayLog(const std::string& version, int width, int height);
  void Seeded(uint64_t seed);
  // A draw of the generator: kept when made outside a match frame (a frame's own are made again
  // by its replay).
  void Drawn(int n);
  // A match frame at this picture size and play mode (a change of either is noted first), until
  // FrameDone.
  void Frame(int width, int height, uint8_t playMode, InputStates held);
  void FrameDone() { inFrame_ = false; }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int width_, height_;
  int playMode_ = -1;
  bool inFrame_ = false;
};

// A generator whose seedings go into a log once one is given.
class LoggedRandom : public TRandom {
 public:
  // From now on into `log`, starting with the seeding in force.
  void StartLog(ReplayLog& log) {
    log_ = &log;
    log.Seeded(latest_);
  }
  void Seed(uint64_t seed) override {
    latest_ = seed;
    if (log_) log_->Seeded(seed);
    TRandom::Seed(seed);
  }
  int Random(int n) override {
    if (log_) log_->Drawn(n);
    return TRandom::Random(n);
  }

 private:
  ReplayLog* log_ = nullptr;
  uint64_t latest_ = 0;  // the generator's own before any seeding
};

struct ReplayEntry {
  enum Kind : uint8_t { kSeed, kDraw, kSize, kMode, kFrame } What;
  uint64_t Value = 0;  // the seed, the draw's n, the play mode or the input states
  int Width = 0, Height = 0;
};

struct Replay {
  int Width = 0, Height = 0;  // at the start
  std::vector<ReplayEntry> Entries;
};

// A replay read from a file's content; an empty result with `error` saying what is wrong with it.
std::optional<Replay> ParseReplay(const std::string& content, const std::string& version, std::string& error);

// Writes the log to `path` through the game's file replacement; an error message, or empty.
std::string SaveReplay(const std::string& path, const ReplayLog& log);
// Reads the file at `path`; an empty result with `error` saying why it cannot be played.
std::optional<Replay> LoadReplay(const std::string& path, const std::string& version, std::string& error);

// Plays a replay on a match of its own, frame for frame.
class ReplayMatch {
 public:
  // `images` gives the paddle's and the ball's sizes; the picture's are the replay's.
  ReplayMatch(Replay replay, const MatchSizes& images);
  const MatchValue& Match() const { return match_; }
  // The picture size the next frame is played at, once Next has been called.
  int Width() const { return sizes_.Width; }
  int Height() const { return sizes_.Height; }
  // Takes the entries up to the next frame's (seedings, draws, sizes, modes): false when there is no frame left.
  bool Next();
  // Steps the frame that Next found.
  MatchSounds Step();

 private:
  Replay replay_;
  std::size_t at_ = 0;
  MatchSizes sizes_;
  MatchValue match_;
  InputStates next_;
};

}  // namespace brastelon
