#pragma once
// The network match: each side steps its own copy of the match at once on its own controls and
// the other side's last known ones, keeps the states of the frames it has not confirmed, and
// when the other's real controls arrive and differ, goes back to the first wrong frame and steps
// again to where it was. It runs at most 12 frames past what it has of the other side; beyond
// that it waits.
#include <array>
#include <cstdint>

#include "match/MatchRules.h"
#include "net/Messages.h"

namespace brastelon {

// The host has the left paddle, the guest the right one.
enum class Side : uint8_t { kHost = 0, kGuest = 1 };

// The furthest a side runs past the other's controls it has.
inline constexpr uint32_t kLongestPrediction = 12;
// The digest of the confirmed match is compared once a second.
inline constexpr uint32_t kDigestEvery = 60;

// A side's controls from its own 36 input states: either key set, or a joystick.
uint8_t OwnControls(InputStates held);
// A network frame's 36 input states: the host's controls as the left player's keys, the guest's
// as the right player's.
InputStates NetworkFrame(uint8_t host, uint8_t guest);
// A digest of the whole match: paddles, ball, scores, play mode and generator.
uint64_t MatchDigest(const MatchValue& match);

class RollbackSession {
 public:
  RollbackSession(Side side, const MatchSizes& sizes, uint64_t seed);

  // Whether the next frame may be stepped now (false: the match waits for the other side).
  bool CanStep() const { return frame_ < received_ + kLongestPrediction; }
  // Steps the next frame with this side's controls; what the frame sounds, heard once.
  MatchSounds Step(uint8_t ownControls);
  // Takes the other side's message: its controls (stepping the wrong frames again) and digest.
  void Receive(const InputMessage& m);
  // What to send now.
  InputMessage Outgoing() const;

  const MatchValue& Match() const { return states_[frame_ % kKept]; }
  uint32_t Frame() const { return frame_; }
  // The frames whose both sides' controls are known: the state after them is final.
  uint32_t Confirmed() const { return frame_ < received_ ? frame_ : received_; }
  // The state after `Confirmed()` frames.
  const MatchValue& ConfirmedMatch() const { return states_[Confirmed() % kKept]; }
  // The two sides' controls of a confirmed frame.
  std::array<uint8_t, 2> ControlsOf(uint32_t frame) const;
  // True once a digest of the other side differed from this side's of the same frame.
  bool Diverged() const { return diverged_; }
  uint32_t DivergedAt() const { return divergedAt_; }
  // This side's frame less the other's latest it knows, and the other's of the same.
  int32_t Lead() const { return int32_t(frame_) - int32_t(peerFrame_); }
  int32_t PeerLead() const { return peerLead_; }
  // Frames stepped again after corrections, all told.
  uint64_t Resteps() const { return resteps_; }

 private:
  static constexpr uint32_t kKept = 64;  // more than the 12 + 24 frames a side can need
  void StepFrame(uint32_t f, bool fresh, MatchSounds* sounds);
  void NoteDigests();

  Side side_;
  MatchSizes sizes_;
  uint32_t frame_ = 0;     // frames stepped
  uint32_t received_ = 0;  // frames of the other side's controls held, all of them
  uint32_t peerHas_ = 0;   // frames of this side's controls the other has, as it last said
  uint32_t peerFrame_ = 0;
  int32_t peerLead_ = 0;
  std::array<MatchValue, kKept> states_;   // the state after frame f at f % kKept
  std::array<uint8_t, kKept> own_{};       // this side's controls of frame f
  std::array<uint8_t, kKept> other_{};     // the other's, known or predicted
  uint32_t digestFrame_ = 0;               // this side's latest confirmed whole second
  std::array<uint64_t, 4> digests_{};      // of frames digestFrame_, one second before it, ...
  uint32_t peerDigestFrame_ = 0;
  uint64_t peerDigest_ = 0;
  bool diverged_ = false;
  uint32_t divergedAt_ = 0;
  uint64_t resteps_ = 0;
};

// Paces a side's steps at 60 a second on its own clock, kept in step with the other side: a side
// two frames or more ahead of the other gives up a step, and the steps a wait for the other side
// held back are given up, not made up in a rush. A display slower than 60 Hz gets more than one
// step due at a frame, so the match keeps its pace and some steps go unseen.
class MatchPacer {
 public:
  explicit MatchPacer(uint32_t startMs) : startMs_(startMs) {}
  // How many steps to make now (each only while the session can step; call Stepped for each).
  uint32_t Due(uint32_t nowMs, const RollbackSession& session);
  void Stepped() { ++stepped_; }
  uint64_t GivenUp() const { return givenUp_; }

 private:
  uint32_t startMs_;
  uint64_t stepped_ = 0;
  uint64_t givenUp_ = 0;
};

}  // namespace brastelon
