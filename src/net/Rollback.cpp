#include "net/Rollback.h"

namespace brastelon {

uint8_t OwnControls(InputStates held) {
  uint8_t c = 0;
  if (held.Held(isButton3) || held.Held(isUp)) c |= kControlUp;
  if (held.Held(isButton4) || held.Held(isDown)) c |= kControlDown;
  if (held.Held(isButton2) || held.Held(isLeft)) c |= kControlLeft;
  if (held.Held(isButton1) || held.Held(isRight)) c |= kControlRight;
  if (held.Held(isButton6) || held.Held(isButton5)) c |= kControlServe;
  return c;
}

InputStates NetworkFrame(uint8_t host, uint8_t guest) {
  InputStates s;
  if (host & kControlUp) s.Hold(isButton3);
  if (host & kControlDown) s.Hold(isButton4);
  if (host & kControlLeft) s.Hold(isButton2);
  if (host & kControlRight) s.Hold(isButton1);
  if (host & kControlServe) s.Hold(isButton6);
  if (guest & kControlUp) s.Hold(isUp);
  if (guest & kControlDown) s.Hold(isDown);
  if (guest & kControlLeft) s.Hold(isLeft);
  if (guest & kControlRight) s.Hold(isRight);
  if (guest & kControlServe) s.Hold(isButton5);
  return s;
}

uint64_t MatchDigest(const MatchValue& m) {
  uint64_t h = 0xcbf29ce484222325u;  // FNV-1a
  auto mix = [&h](uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001b3u;
    }
  };
  for (const TPlayer* p : {&m.State.Player1, &m.State.Player2}) {
    mix(uint32_t(p->X));
    mix(uint32_t(p->Y));
    mix(uint32_t(p->Score));
  }
  const TBall& b = m.State.Ball;
  for (int32_t v : {b.X, b.Y, b.VX, b.VY, int32_t(b.Serve), int32_t(m.PlayMode)}) mix(uint32_t(v));
  mix(m.Random.SeedValue());
  mix(m.Random.Draws());
  return h;
}

RollbackSession::RollbackSession(Side side, const MatchSizes& sizes, uint64_t seed) : side_(side), sizes_(sizes) {
  MatchValue& start = states_[0];
  start.State = StartingMatch(sizes);
  start.PlayMode = 1;
  start.Random.Seed(seed);
}

// Frame f from the state before it into the state after it.
void RollbackSession::StepFrame(uint32_t f, bool fresh, MatchSounds* sounds) {
  MatchValue next = states_[f % kKept];
  const uint8_t own = own_[f % kKept], other = other_[f % kKept];
  const MatchSounds heard =
      side_ == Side::kHost ? next.Step(sizes_, NetworkFrame(own, other)) : next.Step(sizes_, NetworkFrame(other, own));
  states_[(f + 1) % kKept] = next;
  if (fresh && sounds) *sounds = heard;
  if (!fresh) ++resteps_;
}

MatchSounds RollbackSession::Step(uint8_t ownControls) {
  MatchSounds sounds;
  if (!CanStep()) return sounds;
  const uint32_t f = frame_;
  own_[f % kKept] = ownControls & kAllControls;
  // Not yet known: the other side goes on as it last did.
  if (f >= received_) other_[f % kKept] = received_ > 0 ? other_[(received_ - 1) % kKept] : 0;
  StepFrame(f, true, &sounds);
  ++frame_;
  NoteDigests();
  return sounds;
}

void RollbackSession::Receive(const InputMessage& m) {
  // The other's controls, from the first this side lacks. The other side runs at most 12 frames
  // past the frames of this side it has, and it has at most this side's frames so far: controls
  // further ahead come from no honest peer, and would overwrite, in the frames kept, controls of
  // confirmed frames not yet in the match's log.
  uint32_t wrongFrom = frame_;
  const uint64_t end = uint64_t(m.First) + m.Controls.size();
  const bool believable = end <= uint64_t(frame_) + kLongestPrediction;
  if (m.First <= received_ && end > received_ && believable) {
    for (uint32_t f = received_; f < uint32_t(end); ++f) {
      const uint8_t c = m.Controls[f - m.First];
      if (f < frame_ && other_[f % kKept] != c && f < wrongFrom) wrongFrom = f;
      other_[f % kKept] = c;
    }
    received_ = uint32_t(end);
    // Frames stepped past what is known now go on from the latest known controls.
    for (uint32_t f = received_; f < frame_; ++f) {
      const uint8_t predicted = other_[(received_ - 1) % kKept];
      if (other_[f % kKept] != predicted && f < wrongFrom) wrongFrom = f;
      other_[f % kKept] = predicted;
    }
  }
  for (uint32_t f = wrongFrom; f < frame_; ++f) StepFrame(f, false, nullptr);
  if (m.Received > peerHas_ && m.Received <= frame_) peerHas_ = m.Received;
  if (end > peerFrame_ && believable) {
    peerFrame_ = uint32_t(end);
    peerLead_ = m.Lead;
  }
  if (m.DigestFrame > peerDigestFrame_) {
    peerDigestFrame_ = m.DigestFrame;
    peerDigest_ = m.Digest;
  }
  NoteDigests();
}

void RollbackSession::NoteDigests() {
  // A new whole second confirmed: its digest, the older ones kept a while for a slower other side.
  // Confirmed frames come at most a message's frames at once, so the second's state is still kept.
  const uint32_t second = Confirmed() / kDigestEvery * kDigestEvery;
  if (second > digestFrame_) {
    for (std::size_t i = digests_.size() - 1; i > 0; --i) digests_[i] = digests_[i - 1];
    digests_[0] = MatchDigest(states_[second % kKept]);
    digestFrame_ = second;
  }
  if (diverged_ || peerDigestFrame_ == 0 || peerDigestFrame_ > digestFrame_) return;
  const uint32_t back = (digestFrame_ - peerDigestFrame_) / kDigestEvery;
  if (back >= digests_.size() || digests_[back] == 0) return;
  if (digests_[back] != peerDigest_) {
    diverged_ = true;
    divergedAt_ = peerDigestFrame_;
  }
}

InputMessage RollbackSession::Outgoing() const {
  InputMessage m;
  m.First = peerHas_;
  for (uint32_t f = peerHas_; f < frame_ && m.Controls.size() < std::size_t(kMaxInputsInMessage); ++f)
    m.Controls.push_back(own_[f % kKept]);
  m.Received = received_;
  m.Lead = Lead();
  m.DigestFrame = digestFrame_;
  m.Digest = digestFrame_ > 0 ? digests_[0] : 0;
  return m;
}

std::array<uint8_t, 2> RollbackSession::ControlsOf(uint32_t frame) const {
  const uint8_t own = own_[frame % kKept], other = other_[frame % kKept];
  return side_ == Side::kHost ? std::array<uint8_t, 2>{own, other} : std::array<uint8_t, 2>{other, own};
}

uint32_t MatchPacer::Due(uint32_t nowMs, const RollbackSession& session) {
  const uint64_t target = uint64_t(nowMs - startMs_) * 60 / 1000;
  if (target <= stepped_ + givenUp_) return 0;
  uint64_t due = target - stepped_ - givenUp_;
  // Leads as each side saw them: their difference is twice the frames this side is ahead.
  if (due > 0 && session.Lead() - session.PeerLead() >= 4) {
    ++givenUp_;
    --due;
  }
  if (!session.CanStep()) {
    givenUp_ += due;
    return 0;
  }
  return uint32_t(due);
}

}  // namespace brastelon
