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

// A replay as read: the file's own bytes, checked whole, read entry by entry as it plays (a replay
// costs its file's size, not several times that in entries).
struct Replay {
  int Width = 0, Height = 0;  // at the start
  std::string Bytes;          // the whole file
  std::size_t First = 0;      // where its first entry begins
  // The entry at `at`, which then moves on to the next one: false at the end.
  bool NextEntry(std::size_t& at, ReplayEntry& entry) const;
};

// A replay read from a file's content; an empty result with `error` saying what is wrong with it.
std::optional<Replay> ParseReplay(std::string content, const std::string& version, std::string& error);

// Whether a recording may be saved at `path`: a file can be made there, and what the name holds
// now is nothing, an empty file or a replay of this game (anything else is kept). The message
// that says why not, naming the file, or empty. A recording is checked so when the game starts,
// before anything is played, and again when it is saved.
std::string CheckReplayTarget(const std::string& path);
// Writes the log to `path` through the game's file replacement (a temporary file beside it, renamed
// over it once whole); an error message (its reason included), or empty.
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
  // Gives up what is left of the replay's bytes (it has ended or been left).
  // (A string assigned an empty one keeps its room: swapped, the room goes with the other.)
  void Release() { std::string().swap(replay_.Bytes); }

 private:
  Replay replay_;
  std::size_t at_;
  MatchSizes sizes_;
  MatchValue match_;
  InputStates next_;
};

}  // namespace brastelon
