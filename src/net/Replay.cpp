/*
 * Writes a match's inputs as a compact byte log and plays such a log back. ReplayLog appends
 * entries as the match runs, SaveReplay stores them, and LoadReplay passes a file's content to
 * ParseReplay, which checks every entry before any is played. ReplayMatch then alternates Next,
 * which applies entries up to a frame, with Step, which plays it. Results depend on the order of
 * the entries, so seeds, draws, sizes and modes must stand before the frame they affect.
 */
#include "net/Replay.h"

#include <cstdint>

#include "platform/base/errors.h"
#include "platform/base/messages.h"
#include "platform/files/files.h"

namespace brastelon {

namespace {

constexpr char kMagic[] = "BRASTELON REPLAY\n";
// Without the string's closing zero, which is not written to the file.
constexpr std::size_t kMagicSize = sizeof kMagic - 1;
// Far beyond any match (a frame takes 6 bytes: about 21 KiB a minute), and never a whole disk in memory.
constexpr uint64_t kLargestReplay = 64u << 20;

void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// Checks no bounds: the caller makes sure that all the bytes are there. The uint8_t cast matters
// where char is signed, as a byte of 0xFF would otherwise fill the higher bits with ones.
uint64_t Take(const std::string& in, std::size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(uint8_t(in[at + std::size_t(i)])) << (8 * i);
  return v;
}

}  // namespace

bool IsMatchPictureSize(int width, int height) {
  return (width == 640 && height == 480) || (width == 800 && height == 600);
}

ReplayLog::ReplayLog(const std::string& version, int width, int height) : width_(width), height_(height) {
  bytes_ = kMagic;
  // The length has one byte, so a version must be at most 255 bytes long.
  bytes_.push_back(char(version.size()));
  bytes_ += version;
  Put(bytes_, uint64_t(width), 2);
  Put(bytes_, uint64_t(height), 2);
}

void ReplayLog::Seeded(uint64_t seed) {
  bytes_.push_back('S');
  Put(bytes_, seed, 8);
}

void ReplayLog::Drawn(int n) {
  // Stepping the frame in a replay makes its draws again; logged as well, they would move the
  // generator on twice.
  if (inFrame_) return;
  bytes_.push_back('R');
  Put(bytes_, uint64_t(uint32_t(n)), 4);
}

// Size and mode changes go in ahead of the frame, since Next must apply them before it stops
// there. playMode_ starts at -1, so the first frame writes its mode whatever it is.
void ReplayLog::Frame(int width, int height, uint8_t playMode, InputStates held) {
  inFrame_ = true;
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    bytes_.push_back('P');
    Put(bytes_, uint64_t(width), 2);
    Put(bytes_, uint64_t(height), 2);
  }
  if (playMode != playMode_) {
    playMode_ = playMode;
    bytes_.push_back('M');
    Put(bytes_, playMode, 1);
  }
  bytes_.push_back('F');
  Put(bytes_, held.Bits, 5);
}

std::optional<Replay> ParseReplay(const std::string& in, const std::string& version, std::string& error) {
  if (in.compare(0, kMagicSize, kMagic) != 0) {
    error = "it is not a replay of this game";
    return std::nullopt;
  }
  std::size_t at = kMagicSize;
  const std::size_t versionSize = at < in.size() ? uint8_t(in[at]) : 0;
  // Counts the length byte, the version and four bytes of size: after the 17 bytes of magic, a
  // 5-byte version needs 27 in all. Content that ends right after the magic is caught here too.
  if (at + 1 + versionSize + 4 > in.size()) {
    error = "it is damaged (cut short in its header)";
    return std::nullopt;
  }
  const std::string recordedBy = in.substr(at + 1, versionSize);
  // The log holds inputs and not positions, so it gives the same match only under the same rules.
  if (recordedBy != version) {
    error = "it was recorded by version " + recordedBy + " of the game; this is version " + version;
    return std::nullopt;
  }
  at += 1 + versionSize;
  Replay replay;
  replay.Width = int(Take(in, at, 2));
  replay.Height = int(Take(in, at + 2, 2));
  at += 4;
  // Takes `at` by reference, so the message names the position at the time of the call: for an
  // entry, the byte of its letter, as `at` moves on only after the checks.
  auto damaged = [&](const std::string& what) {
    error = "it is damaged at byte " + std::to_string(at) + " (" + what + ")";
    return std::nullopt;
  };
  if (!IsMatchPictureSize(replay.Width, replay.Height)) return damaged("a picture size the game has not");
  while (at < in.size()) {
    const char kind = in[at];
    // An unknown letter gets -1 and ends the reading, since without its length the next entry
    // cannot be found.
    const int size = kind == 'S' ? 8 : kind == 'R' ? 4 : kind == 'P' ? 4 : kind == 'M' ? 1 : kind == 'F' ? 5 : -1;
    if (size < 0) return damaged("an entry of no known kind");
    if (at + 1 + std::size_t(size) > in.size()) return damaged("cut short");
    ReplayEntry e{};
    const uint64_t v = Take(in, at + 1, size);
    switch (kind) {
      case 'S':
        e.What = ReplayEntry::kSeed;
        e.Value = v;
        break;
      case 'R':
        e.What = ReplayEntry::kDraw;
        e.Value = v;
        // The value is later passed on as an int, so it must be positive and fit one.
        if (v < 1 || v > uint64_t(INT32_MAX)) return damaged("a draw the game makes not");
        break;
      case 'P':
        e.What = ReplayEntry::kSize;
        // The width is in the low half: 640 x 480 is stored as 80 02 E0 01 and read as 0x01E00280,
        // which gives 0x280 and 0x1E0.
        e.Width = int(v & 0xFFFF);
        e.Height = int(v >> 16);
        if (!IsMatchPictureSize(e.Width, e.Height)) return damaged("a picture size the game has not");
        break;
      case 'M':
        e.What = ReplayEntry::kMode;
        e.Value = v;
        if (v > 1) return damaged("a play mode the game has not");
        break;
      // Only F comes here, the other letters having been turned away by their size.
      default:
        e.What = ReplayEntry::kFrame;
        e.Value = v;
        if (v & ~InputStates::kAll) return damaged("input states the game has not");
        break;
    }
    replay.Entries.push_back(e);
    at += 1 + std::size_t(size);
  }
  return replay;
}

std::string SaveReplay(const std::string& path, const ReplayLog& log) {
  std::string reason;
  switch (ReplaceFileWhole(path, {std::string_view(log.Bytes())}, FileKind::kKept, reason)) {
    case FileReplaceResult::kDone:
      return "";
    case FileReplaceResult::kCannotCreate:
      return Format(messages::kReplayNotWritten, path.c_str(), "no file can be made there");
    case FileReplaceResult::kWriteFailed:
      break;
  }
  return Format(messages::kReplayNotWritten, path.c_str(), "writing it failed (is the disk full?)");
}

std::optional<Replay> LoadReplay(const std::string& path, const std::string& version, std::string& error) {
  std::string content;
  // The limit keeps a huge file given by mistake from being read into memory.
  switch (ReadFileWhole(path, content, kLargestReplay)) {
    case FileReadResult::kRead:
      break;
    case FileReadResult::kMissing:
      error = Format(messages::kReplayNotPlayable, path.c_str(), "there is no such file");
      return std::nullopt;
    case FileReadResult::kUnreadable:
      error = Format(messages::kReplayNotPlayable, path.c_str(), "it cannot be read (or is far too large for a replay)");
      return std::nullopt;
  }
  std::string why;
  auto replay = ParseReplay(content, version, why);
  if (!replay) error = Format(messages::kReplayNotPlayable, path.c_str(), why.c_str());
  return replay;
}

// The picture size from `images` is replaced before StartingMatch uses it. From here on replay_ is
// read, as the parameter has been moved from.
ReplayMatch::ReplayMatch(Replay replay, const MatchSizes& images) : replay_(std::move(replay)), sizes_(images) {
  sizes_.Width = replay_.Width;
  sizes_.Height = replay_.Height;
  match_.State = StartingMatch(sizes_);
  match_.PlayMode = 0;
}

// at_ moves past each entry as it is taken, so the next call goes on after the frame found here.
// Entries after the last frame are still applied before the result is false.
bool ReplayMatch::Next() {
  while (at_ < replay_.Entries.size()) {
    const ReplayEntry& e = replay_.Entries[at_++];
    switch (e.What) {
      case ReplayEntry::kSeed:
        match_.Random.Seed(e.Value);
        break;
      case ReplayEntry::kDraw:
        // The number drawn is not needed; the call brings the generator to the state it had in the
        // recorded match.
        match_.Random.Random(int(e.Value));
        break;
      case ReplayEntry::kSize:
        sizes_.Width = e.Width;
        sizes_.Height = e.Height;
        break;
      case ReplayEntry::kMode:
        match_.PlayMode = uint8_t(e.Value);
        break;
      case ReplayEntry::kFrame:
        next_.Bits = e.Value;
        return true;
    }
  }
  return false;
}

// Call once after each Next that returned true; a second call would play the same inputs as
// another frame.
MatchSounds ReplayMatch::Step() { return match_.Step(sizes_, next_); }

}  // namespace brastelon
