#pragma once
#include <cstdint>

namespace brastelon {

// The clock the pacer reads and sleeps on, in seconds; tests give a fake one.
class PacerClock {
 public:
  virtual ~PacerClock() = default;
  virtual double Now() = 0;
  // Returns at once when the time has passed.
  virtual void SleepUntil(double when) = 0;
};

// The system's monotonic clock, sleeping to an absolute time (no drift from
// rounding a sleep to whole milliseconds).
class MonotonicClock final : public PacerClock {
 public:
  double Now() override;
  void SleepUntil(double when) override;
};

// Keeps presentation to one frame per retrace on every way of presenting.
//
// Presents that wait for the retrace themselves (a renderer with vsync) are
// left to do so. Every other present is paced here by an emulated retrace: a
// fixed cadence at the display's refresh, counted from the first present of a
// run, so it does not drift. A present made before the retrace after the last
// present's waits for that retrace, so frames never bunch; one made after it
// goes up at once and the count starts again from it: the last frame has had
// its whole refresh and nothing waits to be shown (each menu frame, 30 ms
// after the last; the first after a pause; a frame late by a whole refresh,
// which is not made up for).
//
// Whether presents wait is not taken from one present's length (a software
// present of a large screen can take most of a refresh): while watching, the
// first frames are presented at phases of the retrace spread on purpose; only
// presents that wait return on the retrace's own cadence whatever the phase
// of their call. Presents once found to wait that stop waiting (two returns in
// a row closer than half a refresh) are paced here from then on.
class RetracePacer {
 public:
  enum class Decision { Watching, PresentsWait, Emulated };

  explicit RetracePacer(PacerClock& clock) : clock_(clock) {}

  // The display's refresh rate; 0 or less counts as 60 Hz.
  void SetRefresh(int hz);
  // A new way of presenting. `mayWait`: whether its presents can wait for the
  // retrace at all; when not, the emulated retrace paces from the start.
  void Restart(bool mayWait);

  // Around each present of a picture: BeforePresent waits until it is due.
  void BeforePresent();
  void AfterPresent();

  Decision Current() const { return decision_; }
  double Period() const { return period_; }

  // Frames watched before deciding.
  static constexpr int kWatchedFrames = 8;

 private:
  void Decide();

  PacerClock& clock_;
  double period_ = 1.0 / 60;
  Decision decision_ = Decision::Emulated;
  bool anchored_ = false;
  double anchor_ = 0;     // the emulated retrace number 0
  int64_t lastSlot_ = 0;  // the emulated retrace the last present took
  double lastReturn_ = -1;
  int quickReturns_ = 0;
  int watched_ = 0;
  double returns_[kWatchedFrames] = {};
};

}  // namespace brastelon
