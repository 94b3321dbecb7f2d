#pragma once
// The messages of a network match, as bytes. Every message a side sends in a match carries its
// paddle's controls for the frames the other side has not yet confirmed, what it has of the
// other's, its latest frame and lead (to keep both in step), and the digest of its match at the
// latest confirmed whole second, and whether its window is away. A message that is not exactly one of these, in size and in
// every value's range, is refused whole.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brastelon {

// A side's paddle controls in a frame: up, down, left, right, serve.
enum PaddleControl : uint8_t { kControlUp = 1, kControlDown = 2, kControlLeft = 4, kControlRight = 8, kControlServe = 16 };
inline constexpr uint8_t kAllControls = 31;

// The most frames of controls one message carries: at most 24 can be missing on the other side
// (each side runs at most 12 frames past what it has of the other's).
inline constexpr int kMaxInputsInMessage = 32;

struct InputMessage {
  uint32_t First = 0;      // the frame of Controls[0]
  std::vector<uint8_t> Controls;  // of frames First, First + 1, ...
  uint32_t Received = 0;   // how many of the other side's frames the sender has, all of them
  int32_t Lead = 0;        // the sender's frame less the other's latest it knows
  uint32_t DigestFrame = 0;  // 0 for none yet
  uint64_t Digest = 0;
  bool Away = false;  // the sender's window is not in front: it steps no frames until it is
  bool operator==(const InputMessage&) const = default;
};

// The kinds of message: a match's inputs, a join and its answers, a leave.
enum class MessageKind : uint8_t { kInputs = 1, kJoin = 2, kWelcome = 3, kRefusal = 4, kLeave = 5 };

// Why a host refuses a guest.
enum class Refusal : uint8_t { kWrongCode = 1, kOtherVersion = 2, kMatchFull = 3 };

struct JoinMessage {
  std::string Version;  // at most 32 bytes
  uint32_t Code = 0;
  bool operator==(const JoinMessage&) const = default;
};

// The host's welcome: the match's picture size and seed.
struct WelcomeMessage {
  uint16_t Width = 0, Height = 0;
  uint64_t Seed = 0;
  bool operator==(const WelcomeMessage&) const = default;
};

struct Message {
  MessageKind Kind = MessageKind::kInputs;
  InputMessage Inputs;
  JoinMessage Join;
  WelcomeMessage Welcome;
  Refusal Refused = Refusal::kWrongCode;
};

// The largest message in bytes (an input message with all its frames).
inline constexpr std::size_t kLargestMessage = 1 + 4 + 1 + kMaxInputsInMessage + 4 + 4 + 4 + 8 + 1;

std::vector<uint8_t> Encode(const Message& m);
// The message these bytes are, or none when they are not exactly one.
std::optional<Message> Decode(std::span<const uint8_t> bytes);

// What a refusal says to the guest.
std::string RefusalText(Refusal r);

}  // namespace brastelon
