// The network match between two sides joined by a fake network (delay, jitter, loss, duplicates,
// reordering): both sides end on the same match, every confirmed frame is the match that both
// sides' controls make when stepped in order, and the two keep in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>

#include "net/Messages.h"
#include "net/Rollback.h"
#include "support/held_keys.h"

namespace brastelon {
namespace {

const MatchSizes kSizes{640, 480, 13, 128, 16, 16};

struct Conditions {
  int delayMs, jitterMs;
  double loss, duplicate, reorder;
  int guestClockPpm = 0;  // how much faster the guest's clock runs, millionths
};

// One direction of the fake network: messages as bytes, each delivered at its own time.
struct Link {
  Conditions c;
  std::mt19937_64 rng;
  std::deque<std::pair<int, std::vector<uint8_t>>> queue;  // delivery time, bytes
  double Chance() { return std::uniform_real_distribution<double>(0, 1)(rng); }
  void Send(int now, const InputMessage& m) {
    if (Chance() < c.loss) return;
    const int copies = Chance() < c.duplicate ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
      int at = now + c.delayMs + (c.jitterMs ? int(rng() % uint64_t(c.jitterMs + 1)) : 0);
      if (Chance() < c.reorder) at += 40;  // overtaken by later ones
      Message msg;
      msg.Inputs = m;
      queue.emplace_back(at, Encode(msg));
    }
  }
  std::vector<InputMessage> Arrived(int now) {
    std::vector<InputMessage> out;
    for (auto it = queue.begin(); it != queue.end();) {
      if (it->first <= now) {
        auto m = Decode(it->second);
        EXPECT_TRUE(m);
        if (m) out.push_back(m->Inputs);
        it = queue.erase(it);
      } else {
        ++it;
      }
    }
    return out;
  }
};

using Script = testing::HeldKeys;

struct Result {
  bool diverged = false;
  uint64_t resteps = 0;
  int widestGap = 0;  // frames between the two sides, at the most
  int stalls = 0;  // ticks a side waited for the other
  int endMs = 0;
};

// One match of `frames` frames; each side steps on its own 60 Hz ticks, sends every tick.
Result PlayMatch(uint64_t seed, const Conditions& c, uint32_t frames, int startSkewMs) {
  RollbackSession sides[2] = {{Side::kHost, kSizes, seed}, {Side::kGuest, kSizes, seed}};
  Link links[2] = {{c, std::mt19937_64(seed * 2 + 1), {}}, {c, std::mt19937_64(seed * 2 + 2), {}}};  // to host, to guest
  Script scripts[2] = {{std::mt19937(uint32_t(seed)), 0}, {std::mt19937(uint32_t(seed) + 99), 0}};
  // The match both sides' controls make, stepped in order.
  MatchValue truth;
  truth.State = StartingMatch(kSizes);
  truth.PlayMode = 1;
  truth.Random.Seed(seed);
  uint32_t truthFrame = 0;
  Result r;
  MatchPacer pacers[2] = {MatchPacer(0), MatchPacer(0)};
  int sent[2] = {-100, -100};
  for (int now = 0; now < 120000; ++now) {
    for (int s = 0; s < 2; ++s) {
      for (const InputMessage& m : links[s].Arrived(now)) sides[s].Receive(m);
      RollbackSession& me = sides[s];
      // Each side's own clock: the guest's starts later and may run faster.
      const int64_t clock = s == 0 ? now : int64_t(now) - startSkewMs + int64_t(now) * c.guestClockPpm / 1000000;
      if (clock < 0) continue;
      const uint32_t due = me.Frame() < frames ? pacers[s].Due(uint32_t(clock), me) : 0;
      bool stepped = false;
      for (uint32_t n = 0; n < due && me.CanStep(); ++n) {
        me.Step(scripts[s].Next());
        pacers[s].Stepped();
        stepped = true;
      }
      if (me.Frame() < frames && !me.CanStep()) ++r.stalls;
      // After each step, and at least at 60 a second while waiting.
      if (stepped || now - sent[s] >= 16) {
        links[1 - s].Send(now, me.Outgoing());
        sent[s] = now;
      }
    }
    // The frames both sides have confirmed: stepped once more in order, they make what both hold.
    const uint32_t both = std::min(sides[0].Confirmed(), sides[1].Confirmed());
    while (truthFrame < both) {
      const auto controls = sides[0].ControlsOf(truthFrame);
      EXPECT_EQ(controls, sides[1].ControlsOf(truthFrame)) << "frame " << truthFrame;
      truth.Step(kSizes, NetworkFrame(controls[0], controls[1]));
      ++truthFrame;
    }
    // Each side's confirmed match, whenever it is the frame just stepped in order.
    for (int s = 0; s < 2; ++s) {
      if (sides[s].Confirmed() == truthFrame) {
        EXPECT_EQ(sides[s].ConfirmedMatch(), truth) << "side " << s << " frame " << truthFrame;
      }
    }
    r.diverged = r.diverged || sides[0].Diverged() || sides[1].Diverged();
    for (const RollbackSession& side : sides) EXPECT_LE(side.Frame() - side.Confirmed(), kLongestPrediction) << now;
    if (sides[0].Frame() < frames && sides[1].Frame() < frames)
      r.widestGap = std::max(r.widestGap, std::abs(int(sides[0].Frame()) - int(sides[1].Frame())));
    if (truthFrame == frames) {
      r.endMs = now;
      r.resteps = sides[0].Resteps() + sides[1].Resteps();
      EXPECT_EQ(sides[0].Match(), sides[1].Match());
      EXPECT_EQ(sides[0].Match(), truth);
      return r;
    }
  }
  ADD_FAILURE() << "the match did not end: " << sides[0].Confirmed() << " and " << sides[1].Confirmed();
  return r;
}

TEST(Rollback, BothSidesAgreeOnEveryConfirmedFrameOverABadNetwork) {
  const Conditions table[] = {
      {0, 0, 0, 0, 0},          {20, 5, 0.01, 0.01, 0.01},  {60, 20, 0.05, 0.02, 0.05},
      {100, 30, 0.10, 0.05, 0.10}, {125, 60, 0.20, 0.10, 0.20}, {250, 0, 0, 0, 0},
      {250, 40, 0.20, 0.10, 0.20}, {0, 40, 0.20, 0.20, 0.30},
  };
  const int matches = 1000;
  const uint32_t frames = 300;
  std::vector<Result> byConditions[std::size(table)];
  for (int i = 0; i < matches; ++i) {
    const std::size_t row = std::size_t(i) % std::size(table);
    const Conditions& c = table[row];
    // The guest starts up to two frames after the host.
    const Result r = PlayMatch(uint64_t(i) + 1, c, frames, int(uint64_t(i) * 7 % 33));
    ASSERT_FALSE(::testing::Test::HasFailure()) << "match " << i << " delay " << c.delayMs << " loss " << c.loss;
    EXPECT_FALSE(r.diverged);
    // Kept in step: never further apart than the round trip (in frames) and a few more.
    EXPECT_LE(r.widestGap, (2 * c.delayMs + 2 * c.jitterMs + 40) / 16 + 4) << "match " << i;
    byConditions[row].push_back(r);
  }
  for (std::size_t row = 0; row < std::size(table); ++row) {
    uint64_t resteps = 0;
    int slowest = 0, stalls = 0;
    for (const Result& r : byConditions[row]) {
      resteps += r.resteps;
      stalls += r.stalls;
      slowest = std::max(slowest, r.endMs);
    }
    // A round trip longer than 12 frames makes the sides wait for each other.
    if (2 * table[row].delayMs > int(kLongestPrediction) * 17) {
      EXPECT_GT(stalls, 0) << "row " << row;
    }
    // Corrections were made (the two sides' ticks lie apart, so even a network without delay has some).
    EXPECT_GT(resteps, 0u) << "row " << row;
    // Within the 12 frames the other's controls come in time, and the match runs at 60 a second.
    if (2 * (table[row].delayMs + table[row].jitterMs) + 40 < int(kLongestPrediction) * 16) {
      EXPECT_LT(slowest, int(frames) * 1000 / 60 + 2 * (table[row].delayMs + table[row].jitterMs) + 400) << "row " << row;
    }
    std::printf("delay %3d jitter %2d loss %.2f: %6.1f frames stepped again a match, slowest %d ms for %u frames\n",
                table[row].delayMs, table[row].jitterMs, table[row].loss, double(resteps) / double(byConditions[row].size()),
                slowest, frames);
  }
}

}  // namespace
}  // namespace brastelon

namespace brastelon {
namespace {

// A guest whose clock runs 1 % fast keeps with the host: it gives up steps instead of running ahead.
TEST(Rollback, AFasterClockGivesUpStepsInsteadOfDrifting) {
  for (const Conditions& c : {Conditions{0, 0, 0, 0, 0, 10000}, Conditions{60, 10, 0.05, 0.02, 0.05, 10000}}) {
    const Result r = PlayMatch(77, c, 3600, 0);
    EXPECT_FALSE(::testing::Test::HasFailure());
    EXPECT_LE(r.widestGap, (2 * c.delayMs + 2 * c.jitterMs) / 16 + 4) << "delay " << c.delayMs;
    // Sixty seconds of the host's: about 3600 frames, not the 36 more a free-running guest would make.
    EXPECT_LE(r.endMs, 60000 + 2 * c.delayMs + 600) << "delay " << c.delayMs;
  }
}

// Two sides whose matches differ (here: one plays on a wider picture) find it out by the digests
// within two seconds of the first difference.
TEST(Rollback, ADifferenceIsFoundByTheDigestsOfTheConfirmedFrames) {
  MatchSizes wide = kSizes;
  wide.Width = 800;
  wide.Height = 600;
  RollbackSession host(Side::kHost, kSizes, 5), guest(Side::kGuest, wide, 5);
  uint32_t firstDifference = 0;
  for (uint32_t f = 0; f < 600 && !(host.Diverged() && guest.Diverged()); ++f) {
    host.Step(kControlDown);
    guest.Step(kControlUp | kControlServe);
    guest.Receive(host.Outgoing());
    host.Receive(guest.Outgoing());
    if (firstDifference == 0 && host.ConfirmedMatch().State != guest.ConfirmedMatch().State) firstDifference = f;
  }
  ASSERT_GT(firstDifference, 0u);
  EXPECT_TRUE(host.Diverged());
  EXPECT_TRUE(guest.Diverged());
  EXPECT_LE(host.DivergedAt(), firstDifference + 2 * kDigestEvery);
}

// Messages that cannot be a sender's are not believed: controls far ahead of this side, a count
// beyond the message's frames; the match goes on as it was.
TEST(Rollback, ControlsFarAheadOrOutOfOrderChangeNothing) {
  RollbackSession host(Side::kHost, kSizes, 5);
  for (int f = 0; f < 5; ++f) host.Step(kControlDown);
  const MatchValue before = host.Match();
  InputMessage far;
  far.First = 0;
  far.Controls.assign(32, kControlUp);
  far.First = 1000;  // not from the first it lacks
  host.Receive(far);
  far.First = 0;
  far.Received = 4000000;  // more of this side's frames than there are
  far.Controls.clear();
  host.Receive(far);
  EXPECT_EQ(host.Match(), before);
  EXPECT_EQ(host.Confirmed(), 0u);
  EXPECT_EQ(host.Outgoing().First, 0u);
}

// A peer walking its controls forward with valid messages, each from the first frame this side
// lacks, as far ahead as a message reaches: controls beyond what an honest peer can have sent
// (12 frames past this side's) are not taken, so the controls of the confirmed frames, not yet
// in the match's log, stay those the match was played with.
TEST(Rollback, ControlsAsFarAheadAsNoHonestPeerSendsAreNotTaken) {
  RollbackSession host(Side::kHost, kSizes, 5);
  std::vector<uint8_t> played;  // the guest's controls of each frame as this side has them
  InputMessage m;
  for (uint32_t f = 0; f < 30; ++f) {
    host.Step(kControlDown);
    m.First = f;
    m.Controls = {uint8_t(f % 2 ? kControlUp : kControlServe)};
    host.Receive(m);
  }
  for (uint32_t f = 0; f < host.Confirmed(); ++f) played.push_back(host.ControlsOf(f)[1]);
  ASSERT_EQ(played.size(), 30u);
  const MatchValue confirmed = host.ConfirmedMatch();
  // Each message from the first frame lacking, of the most frames that are still taken.
  for (bool taken = true; taken;) {
    taken = false;
    for (int count = kMaxInputsInMessage; count > 0 && !taken; --count) {
      m.First = host.Outgoing().Received;
      m.Controls.assign(std::size_t(count), kControlLeft);
      host.Receive(m);
      taken = host.Outgoing().Received > m.First;
    }
  }
  // As far as an honest peer can be ahead is taken, no further.
  EXPECT_EQ(host.Outgoing().Received, host.Frame() + kLongestPrediction);
  for (uint32_t f = 0; f < 30; ++f) EXPECT_EQ(host.ControlsOf(f)[1], played[f]) << "frame " << f;
  EXPECT_EQ(host.ConfirmedMatch(), confirmed);
}

}  // namespace
}  // namespace brastelon
