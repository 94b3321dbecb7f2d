#include "platform/video/retrace_pacer.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace brastelon {

namespace {

// Phases (fractions of a refresh) at which watched frames are presented: the
// first two at the retrace itself, the others spread by the golden ratio.
double WatchPhase(int frame) {
  if (frame < 2) return 0;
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

void RetracePacer::SetRefresh(int hz) { period_ = 1.0 / (hz > 0 ? hz : 60); }

void RetracePacer::Restart(bool mayWait) {
  decision_ = mayWait ? Decision::Watching : Decision::Emulated;
  anchored_ = false;
  lastReturn_ = -1;
  quickReturns_ = 0;
  watched_ = 0;
}

void RetracePacer::BeforePresent() {
  if (decision_ == Decision::PresentsWait) return;
  const double now = clock_.Now();
  // Once the retrace after the last present's has passed, that frame has been
  // on the screen for a whole refresh and nothing is pending: this present goes
  // up at once and the cadence is counted from it (each menu frame, the first
  // after a pause, a frame late by a whole refresh).
  const bool nothingPending = !anchored_ || (decision_ == Decision::Emulated &&
                                             now >= anchor_ + double(lastSlot_ + 1) * period_ - 1e-9);
  if (nothingPending) {
    anchored_ = true;
    anchor_ = now;
    lastSlot_ = 0;
    return;
  }
  // The next emulated retrace at or after now that no present has taken.
  const auto due = int64_t(std::ceil((now - anchor_) / period_ - 1e-9));
  lastSlot_ = std::max(lastSlot_ + 1, due);
  const double phase = decision_ == Decision::Watching ? WatchPhase(watched_) : 0;
  clock_.SleepUntil(anchor_ + (double(lastSlot_) + phase) * period_);
}

void RetracePacer::AfterPresent() {
  const double now = clock_.Now();
  if (decision_ == Decision::Watching) {
    returns_[watched_++] = now;
    if (watched_ == kWatchedFrames) Decide();
  } else if (decision_ == Decision::PresentsWait) {
    quickReturns_ = lastReturn_ >= 0 && now - lastReturn_ < period_ / 2 ? quickReturns_ + 1 : 0;
    if (quickReturns_ >= 2) {
      // They have stopped waiting: the emulated retrace takes over from here.
      decision_ = Decision::Emulated;
      anchored_ = true;
      anchor_ = now;
      lastSlot_ = 0;
    }
  }
  lastReturn_ = now;
}

// Presents wait for the retrace when every watched present returned on the
// cadence of the first one's return (allowing for a refresh a little off the
// one reported), although they were called at phases spread over the refresh.
void RetracePacer::Decide() {
  const double tolerance = std::max(0.0015, period_ * 0.2);
  int64_t previous = 0;
  bool onCadence = true;
  for (int i = 1; i < kWatchedFrames && onCadence; ++i) {
    const double since = returns_[i] - returns_[0];
    const auto retraces = int64_t(std::llround(since / period_));
    const double off = std::fabs(since - double(retraces) * period_);
    onCadence = retraces > previous && off <= tolerance + double(retraces) * period_ * 0.005;
    previous = retraces;
  }
  decision_ = onCadence ? Decision::PresentsWait : Decision::Emulated;
}

}  // namespace brastelon
