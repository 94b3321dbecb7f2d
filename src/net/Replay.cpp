#include "net/Replay.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/base/errors.h"
#include "platform/base/messages.h"
#include "platform/files/files.h"
#include "platform/system/application.h"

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

// The size of an entry's value, by its letter: -1 for a letter of no entry.
int ValueSize(char kind) {
  switch (kind) {
    case 'S':
      return 8;
    case 'R':
    case 'P':
      return 4;
    case 'M':
      return 1;
    case 'F':
      return 5;
    default:
      return -1;
  }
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

bool Replay::NextEntry(std::size_t& at, ReplayEntry& e) const {
  if (at >= Bytes.size()) return false;
  const char kind = Bytes[at];
  const int size = ValueSize(kind);
  if (size < 0 || at + 1 + std::size_t(size) > Bytes.size()) return false;  // bytes that ParseReplay refuses
  const uint64_t v = Take(Bytes, at + 1, size);
  e = ReplayEntry{};
  e.Value = v;
  switch (kind) {
    case 'S':
      e.What = ReplayEntry::kSeed;
      break;
    case 'R':
      e.What = ReplayEntry::kDraw;
      break;
    case 'P':
      e.What = ReplayEntry::kSize;
      e.Width = int(v & 0xFFFF);
      e.Height = int(v >> 16);
      break;
    case 'M':
      e.What = ReplayEntry::kMode;
      break;
    default:
      e.What = ReplayEntry::kFrame;
      break;
  }
  at += 1 + std::size_t(size);
  return true;
}

std::optional<Replay> ParseReplay(std::string in, const std::string& version, std::string& error) {
  if (in.compare(0, kMagicSize, kMagic) != 0) {
    error = "it is not a replay of this game";
    return std::nullopt;
  }
  std::size_t at = kMagicSize;
  const std::size_t versionSize = at < in.size() ? uint8_t(in[at]) : 0;
  if (at + 1 + versionSize + 4 > in.size()) {
    error = "it is damaged (cut short in its header)";
    return std::nullopt;
  }
  const std::string recordedBy = in.substr(at + 1, versionSize);
  if (recordedBy != version) {
    error = "it was recorded by version " + recordedBy + " of the game; this is version " + version;
    return std::nullopt;
  }
  at += 1 + versionSize;
  Replay replay;
  replay.Width = int(Take(in, at, 2));
  replay.Height = int(Take(in, at + 2, 2));
  at += 4;
  replay.First = at;
  auto damaged = [&](const std::string& what) {
    error = "it is damaged at byte " + std::to_string(at) + " (" + what + ")";
    return std::nullopt;
  };
  if (!IsMatchPictureSize(replay.Width, replay.Height)) return damaged("a picture size the game has not");
  // Every entry is checked now, so that the replay, once it plays, has nothing wrong left to find.
  replay.Bytes = std::move(in);
  for (std::size_t next = at; at < replay.Bytes.size(); at = next) {
    const int size = ValueSize(replay.Bytes[at]);
    if (size < 0) return damaged("an entry of no known kind");
    if (at + 1 + std::size_t(size) > replay.Bytes.size()) return damaged("cut short");
    ReplayEntry e{};
    replay.NextEntry(next, e);
    const char* wrong = nullptr;
    switch (e.What) {
      case ReplayEntry::kDraw:
        if (e.Value < 1 || e.Value > uint64_t(INT32_MAX)) wrong = "a draw the game makes not";
        break;
      case ReplayEntry::kSize:
        if (!IsMatchPictureSize(e.Width, e.Height)) wrong = "a picture size the game has not";
        break;
      case ReplayEntry::kMode:
        if (e.Value > 1) wrong = "a play mode the game has not";
        break;
      case ReplayEntry::kFrame:
        if (e.Value & ~InputStates::kAll) wrong = "input states the game has not";
        break;
      case ReplayEntry::kSeed:
        break;
    }
    if (wrong) return damaged(wrong);
  }
  return replay;
}

namespace {

// Why what `path` holds now may not be replaced by a recording, or empty when it may: nothing, an
// empty file and a replay of this game (any version's) may go, anything else is the player's and
// is kept; `reason` then holds the system's reason, where there is one. Only the file's head is read.
std::string WhyKept(const std::string& path, std::string& reason) {
  constexpr const char* kForeign = "what is there is not a replay of this game, so it is kept";
  ReadableFile file;
  switch (file.Open(path)) {
    case FileReadResult::kMissing:
      return "";
    case FileReadResult::kUnreadable:
      reason = file.Reason();
      switch (file.Error()) {
        case EACCES:
        case EPERM: {
          // A file there that the player may not read, or a folder that hides what it holds.
          std::error_code unknown;
          const auto there = std::filesystem::symlink_status(path, unknown);
          if (!unknown && there.type() != std::filesystem::file_type::not_found) {
            return "what is there cannot be read, so it is kept";
          }
          return "no file can be made there";
        }
        case EINVAL:  // a folder, a device, a pipe
        case EISDIR:
          return kForeign;
        default:  // a name too long, a folder on the way that is none: nothing there, and nothing to be made
          return "no file can be made there";
      }
    case FileReadResult::kRead:
      break;
  }
  if (file.Size() == 0) return "";
  char head[kMagicSize] = {};
  const long read = file.ReadAt(0, head, kMagicSize);
  if (read < 0) {
    reason = file.Reason();
    return "what is there cannot be read, so it is kept";
  }
  if (std::size_t(read) < kMagicSize || std::memcmp(head, kMagic, kMagicSize) != 0) return kForeign;
  return "";
}

std::string NotWritten(const std::string& path, const std::string& why, const std::string& reason = {}) {
  return ErrorDialogText(Format(messages::kReplayNotWritten, path.c_str(), why.c_str()), reason);
}

}  // namespace

std::string CheckReplayTarget(const std::string& path) {
  std::string reason;
  if (const std::string why = WhyKept(path, reason); !why.empty()) return NotWritten(path, why, reason);
  // A replacement begun and dropped: the temporary file it makes beside the name is removed again,
  // and what the name holds stays as it was.
  FileReplacement trial;
  if (trial.Begin(path, 0, FileKind::kKept) != FileReplaceResult::kDone) {
    return NotWritten(path, "no file can be made there", trial.Reason());
  }
  return "";
}

std::string SaveReplay(const std::string& path, const ReplayLog& log) {
  std::string reason;
  if (const std::string why = WhyKept(path, reason); !why.empty()) return NotWritten(path, why, reason);
  switch (ReplaceFileWhole(path, {std::string_view(log.Bytes())}, FileKind::kKept, reason)) {
    case FileReplaceResult::kDone:
      return "";
    case FileReplaceResult::kCannotCreate:
      return NotWritten(path, "no file can be made there", reason);
    case FileReplaceResult::kWriteFailed:
      break;
  }
  return NotWritten(path, "writing it failed", reason);
}

std::optional<Replay> LoadReplay(const std::string& path, const std::string& version, std::string& error) {
  std::string content;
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
  auto replay = ParseReplay(std::move(content), version, why);
  if (!replay) error = Format(messages::kReplayNotPlayable, path.c_str(), why.c_str());
  return replay;
}

ReplayMatch::ReplayMatch(Replay replay, const MatchSizes& images)
    : replay_(std::move(replay)), at_(replay_.First), sizes_(images) {
  sizes_.Width = replay_.Width;
  sizes_.Height = replay_.Height;
  match_.State = StartingMatch(sizes_);
  match_.PlayMode = 0;
}

bool ReplayMatch::Next() {
  for (ReplayEntry e{}; replay_.NextEntry(at_, e);) {
    switch (e.What) {
      case ReplayEntry::kSeed:
        match_.Random.Seed(e.Value);
        break;
      case ReplayEntry::kDraw:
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
