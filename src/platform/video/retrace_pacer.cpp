#include "platform/video/retrace_pacer.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>

namespace brastelon {

namespace {

constexpr double kTick = 1.0 / 60;               // the 60 Hz mode shown on faster displays
constexpr double kFastestOwnRate = 85 * 1.005;   // up to here every retrace takes a frame
constexpr double kShortestRetrace = 1.0 / 500;   // a watched period outside these is no retrace
constexpr double kLongestRetrace = 1.0 / 20;
constexpr double kGuard = 0.05;                  // of a refresh, kept clear of the retrace before a frame's own
constexpr int kLookEvery = 16;                   // every so many frames where presents wait, one starts early
constexpr double kHeadroom = 0.0005;             // added to the frames' measured cost
constexpr double kWaited = 0.0005;               // a commit that returns later than this after its call waited
constexpr int64_t kMeasuredSpan = 120;           // retraces counted before the measured period is taken

// Phases (fractions of a refresh) at which watched frames after the first
// ones are presented, spread by the golden ratio.
double WatchPhase(int frame) {
  const double x = frame * 0.6180339887498949;
  return x - std::floor(x);
}

}  // namespace

double MonotonicClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void MonotonicClock::SleepUntil(double when) {
  timespec ts{};
  ts.tv_sec = time_t(std::floor(when));
  ts.tv_nsec = long((when - std::floor(when)) * 1e9);
  if (ts.tv_nsec >= 1000000000L) ts.tv_sec += 1, ts.tv_nsec -= 1000000000L;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void RetracePacer::SetRefresh(int hz) {
  reported_ = 1.0 / (hz > 0 ? hz : 60);
  if (decision_ != Decision::PresentsWait) period_ = reported_;
}

void RetracePacer::Restart(bool mayWait) {
  decision_ = mayWait ? Decision::Watching : Decision::Emulated;
  period_ = reported_;
  anchored_ = false;
  timed_ = false;
  watched_ = 0;
  lastReturn_ = -1;
  earlyReturns_ = 0;
}

void RetracePacer::RestartOnCompositor() {
  Restart(false);
  decision_ = Decision::Compositor;
  presented_ = -1;
  committed_ = false;
  if (stated_ > 0) period_ = stated_;
  spanStart_ = -1;  // no span yet
  spanRetraces_ = 0;
}

void RetracePacer::Presented(double when, double refresh) {
  presented_ = when;
  stated_ = refresh > kShortestRetrace && refresh < kLongestRetrace ? refresh : 0;
  if (decision_ == Decision::Compositor && stated_ > 0 && spanRetraces_ < kMeasuredSpan) period_ = stated_;
}

int RetracePacer::RetracesPerFrame() const {
  const double hz = 1 / period_;
  if (hz <= kFastestOwnRate) return 1;
  const double n = std::round(hz / 60);
  return n >= 2 && std::fabs(hz - 60 * n) <= 0.005 * 60 * n ? int(n) : 0;
}

double RetracePacer::NextRetrace() const {
  const int held = RetracesPerFrame();
  if (held > 0) return shown_ + double(held) * period_;
  // The first retrace at or after the next tick, and never the last frame's.
  const double tick = tickAnchor_ + double(tick_ + 1) * kTick;
  return shown_ + std::max(1.0, std::ceil((tick - shown_) / period_ - 1e-6)) * period_;
}

double RetracePacer::MarginFor(double retrace) const {
  if (decision_ != Decision::PresentsWait) return std::min(margin_, retrace - shown_);
  // A present called before the retrace ahead of its own would catch that one.
  const double most = period_ * (1 - kGuard);
  // Now and then a frame starts half a refresh early, to see whether presents still wait.
  if (frames_ % kLookEvery == kLookEvery - 1) return std::min(std::max(margin_ + presentNeeds_, period_ / 2), most);
  return std::min(margin_ + presentNeeds_, most);
}

void RetracePacer::Anchor(double when) {
  anchored_ = true;
  shown_ = when;
  tickAnchor_ = when;
  tick_ = 0;
}

double RetracePacer::FrameDue() {
  const double now = clock_.Now();
  double due = now;
  if (decision_ == Decision::Watching) {
    if (watched_ >= kImmediateFrames) due = lastReturn_ + WatchPhase(watched_) * watchPeriod_;
  } else if (anchored_) {
    const double retrace = NextRetrace();
    due = retrace - MarginFor(retrace);
  }
  timed_ = true;
  due_ = due;
  started_ = std::max(due, now);
  return due;
}

void RetracePacer::BeforePresent() {
  const double now = clock_.Now();
  const bool timed = timed_;
  Cost(now);
  switch (decision_) {
    case Decision::Watching:
      if (watched_ >= kImmediateFrames) clock_.SleepUntil(lastReturn_ + WatchPhase(watched_) * watchPeriod_);
      break;
    case Decision::PresentsWait:
      target_ = NextRetrace();
      // Called before the retrace ahead of its own (nobody waited for the
      // frame's start), the present would catch that one.
      if (now < target_ - period_ * (1 - kGuard)) clock_.SleepUntil(target_ - period_ / 2);
      break;
    case Decision::Compositor:
      // The commit waits for the compositor itself, if it has to.
      target_ = anchored_ ? NextRetrace() : now;
      committed_ = true;
      break;
    case Decision::Emulated:
      // Once the retrace the frame was due at has passed, nothing waits to be
      // shown: it goes up at once and the cadence is counted from it.
      if (!anchored_ || now >= NextRetrace() - 1e-9) {
        Anchor(now);
        break;
      }
      // A frame that started when it was due goes up as soon as it is drawn,
      // counted as its retrace's; one drawn earlier waits for that retrace.
      target_ = NextRetrace();
      if (!timed || now < due_) clock_.SleepUntil(target_);
      shown_ = target_;
      ++tick_;
      break;
  }
  called_ = clock_.Now();
}

void RetracePacer::Cost(double now) {
  if (!std::exchange(timed_, false)) return;
  // The margin: most of the recent frames' costs or this one's, with some
  // to spare (a frame that became slower misses one retrace, not several).
  const double cost = now - started_;
  costs_[costCount_++ % kCosts] = cost;
  const int n = int(std::min<int64_t>(costCount_, kCosts));
  double sorted[kCosts];
  std::copy(costs_, costs_ + n, sorted);
  const int at = n * 95 / 100;
  std::nth_element(sorted, sorted + at, sorted + n);
  margin_ = std::max(sorted[at], cost) * 1.25 + kHeadroom;
}

void RetracePacer::NothingToPresent() {
  if (decision_ != Decision::Compositor) {
    BeforePresent();
    AfterPresent();
    return;
  }
  const double now = clock_.Now();
  Cost(now);
  ++frames_;
  lastReturn_ = -1;  // the compositor's cadence is measured again from the next commits
  if (!anchored_) {
    Anchor(now);
    return;
  }
  // The still screen takes the phase of the last frame the compositor showed.
  if (std::exchange(committed_, false) && presented_ >= 0 && std::fabs(shown_ - presented_) < 1.0)
    shown_ = presented_ + std::round((shown_ - presented_) / period_) * period_;
  const double retrace = NextRetrace();
  if (now < retrace) {
    clock_.SleepUntil(retrace);
    shown_ = retrace;
    ++tick_;
    return;
  }
  // Late: counted at the last retrace of the cadence, which goes on from there.
  const double at = shown_ + std::floor((now - shown_) / period_) * period_;
  Anchor(at);
}

void RetracePacer::AfterPresent() {
  const double now = clock_.Now();
  ++frames_;
  if (decision_ == Decision::Watching) {
    returns_[watched_++] = now;
    if (watched_ == kImmediateFrames) {
      // Presented at once, presents that wait returned a refresh apart.
      double gaps[kImmediateFrames - 1];
      for (int i = 1; i < kImmediateFrames; ++i) gaps[i - 1] = returns_[i] - returns_[i - 1];
      std::sort(gaps, gaps + kImmediateFrames - 1);
      watchPeriod_ = gaps[(kImmediateFrames - 1) / 2];
    }
    if (watched_ == kWatchedFrames) Decide();
  } else if (decision_ == Decision::Compositor) {
    const bool waited = anchored_ && now - called_ > kWaited;
    // It waited for the compositor to take the frame before: the compositor's own time.
    if (waited) Measure(now);
    if (waited && now <= target_ + period_ / 2) {
      shown_ = now;
      ++tick_;
    } else if (anchored_ && !waited && now < target_) {
      shown_ = target_;  // committed in time, at once: it goes up at its retrace
      ++tick_;
    } else {
      // The first frame; one late by a retrace (not made up for); one committed
      // late, which goes up at the compositor's next frame.
      Anchor(now);
    }
  } else if (decision_ == Decision::PresentsWait) {
    // A present called well before its retrace that returns long before it did not wait.
    const double ahead = target_ - called_;
    const bool judged = ahead >= period_ / 3;
    const bool early = judged && now < target_ - ahead / 2;
    if (judged) earlyReturns_ = early ? earlyReturns_ + 1 : 0;
    if (earlyReturns_ >= 2) {
      // They have stopped waiting: the emulated retrace takes over from here.
      decision_ = Decision::Emulated;
      period_ = reported_;
      Anchor(now);
    } else if (early) {
      shown_ = target_;  // the cadence kept meanwhile
      ++tick_;
    } else {
      Measure(now);
      if (now > target_ + period_ / 2) {
        // A present called in time that still missed its retrace needs time of
        // its own before it (a graphics card finishing the picture): more margin.
        if (called_ < target_) presentNeeds_ = std::min(presentNeeds_ + kHeadroom, period_ / 2);
        Anchor(now);  // a frame late by a retrace is not made up for
      } else {
        shown_ = now;
        ++tick_;
      }
    }
  }
  lastReturn_ = now;
}

// The period over the whole run of waited presents: the retraces counted
// between their returns, the time divided by them. A return off the count (a
// thread woken late by a quarter of a refresh) starts the count again.
void RetracePacer::Measure(double returned) {
  const double gap = returned - lastReturn_;
  const auto retraces = int64_t(std::llround(gap / period_));
  if (lastReturn_ < 0 || spanStart_ < 0 || retraces < 1 || std::fabs(gap - double(retraces) * period_) > period_ / 4) {
    spanStart_ = returned;
    spanRetraces_ = 0;
    return;
  }
  spanRetraces_ += retraces;
  if (spanRetraces_ >= kMeasuredSpan) period_ = (returned - spanStart_) / double(spanRetraces_);
}

// Presents wait for the retrace when every watched present returned on one
// cadence, although most were called at phases spread over it. The cadence's
// period comes from the presents made at once, refined over all the returns.
void RetracePacer::Decide() {
  decision_ = Decision::Emulated;
  if (watchPeriod_ < kShortestRetrace || watchPeriod_ > kLongestRetrace) return;
  int64_t counted = 0;
  int64_t at[kWatchedFrames] = {};
  for (int i = 1; i < kWatchedFrames; ++i) {
    const auto retraces = int64_t(std::llround((returns_[i] - returns_[i - 1]) / watchPeriod_));
    if (retraces < 1) return;
    at[i] = counted += retraces;
  }
  const double period = (returns_[kWatchedFrames - 1] - returns_[0]) / double(counted);
  const double tolerance = std::max(0.0015, period * 0.2);
  for (int i = 1; i < kWatchedFrames; ++i)
    if (std::fabs(returns_[i] - returns_[0] - double(at[i]) * period) > tolerance) return;
  decision_ = Decision::PresentsWait;
  period_ = period;
  spanStart_ = returns_[0];
  spanRetraces_ = counted;
  Anchor(returns_[kWatchedFrames - 1]);
}

}  // namespace brastelon
