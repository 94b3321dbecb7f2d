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

// Keeps presentation to one frame per retrace of a display of the game's own
// time, on every way of presenting.
//
// Which retraces take a frame: up to 85 Hz every one. Faster displays show
// the 60 Hz mode the game was made for: at about n x 60 Hz (within 0.5 %:
// 119.88, 120, 180, 240) each frame is held exactly n retraces, counted from
// the retrace that showed the last one; at other rates (144, 165) each frame
// goes up at the first retrace after its 1/60 s tick, the ticks counted from
// the first frame of a run, so neither drifts and no retrace shows two frames.
//
// Presents that wait for the retrace themselves (a renderer with vsync) are
// left to do so, and the retrace's period is measured from their returns (the
// mode's reported rate is often rounded or wrong). Every other present is
// paced here by an emulated retrace at the reported rate: a fixed cadence,
// counted from the first present of a run, so it does not drift. A present
// made after the retrace its frame was due at goes up at once and the count
// starts again from it: nothing waits to be shown (each menu frame, 30 ms
// after the last; the first after a pause; a late frame, not made up for).
//
// Input is read late: FrameDue says when the next frame should start its work
// so that it is ready just before its retrace (on the emulated retrace it then
// goes up as soon as it is drawn), with a margin measured from the
// cost of the frames before it (from the moment they were due to start to
// their present: a late wake-up counts), as emulators' "frame delay" does;
// where a present that waits misses its retrace although called before it,
// the margin grows by half a millisecond for good.
//
// Whether presents wait is not taken from one present's length (a software
// present of a large screen can take most of a refresh): while watching, the
// first frames are presented at once, which gives the period where they wait,
// and then at phases of it spread on purpose; only presents that wait return
// on the retrace's cadence whatever the phase of their call. Presents once
// found to wait that stop waiting (two presents called well before their
// retrace that return long before it: every 16th frame starts half a refresh
// early to look) are paced here from then on.
//
// On a compositor's surface (Wayland) a frame that changes nothing commits
// nothing, so that the compositor has nothing to draw again: there the
// compositor tells the cadence. A commit waits for the compositor to have
// taken the one before (its frame callback); one that waited returns at the
// compositor's own frame, which sets the phase, and their spans give the
// period (refined as above). The compositor's presentation feedback states
// its refresh, the period until one is measured (else the mode's), and when
// each frame went up: a still screen's frames take the phase of the last one
// shown (else the last frame callback's). A frame with nothing to commit waits
// for its retrace on that cadence by the clock and counts as shown there, so
// the steps keep the compositor's refresh and phase while the screen is still,
// and the first changed frame commits at once (no frame of the game's is in
// the compositor's hands then). A frame late for its retrace goes at once; one
// with nothing to commit is counted at the last retrace of the cadence it
// missed, so the phase is kept.
class RetracePacer {
 public:
  enum class Decision { Watching, PresentsWait, Emulated, Compositor };

  explicit RetracePacer(PacerClock& clock) : clock_(clock) {}

  // The display's refresh rate as its mode reports it; 0 or less counts as 60 Hz.
  void SetRefresh(int hz);
  // A new way of presenting. `mayWait`: whether its presents can wait for the
  // retrace at all; when not, the emulated retrace paces from the start.
  void Restart(bool mayWait);
  // A new compositor's surface: its commits wait for the compositor's frames.
  void RestartOnCompositor();
  // A frame of the game's went up at `when` (the clock's time), the
  // compositor's refresh `refresh` seconds (0: not stated), as its
  // presentation feedback says.
  void Presented(double when, double refresh);

  // When the next frame should start its work (the clock's time; at or before
  // now when it may start at once). Asking marks that start: the frame's cost
  // is measured from it to its BeforePresent.
  double FrameDue();
  // Around each present of a picture: BeforePresent waits until it is due.
  void BeforePresent();
  void AfterPresent();
  // In place of both for a frame that presents nothing (on a compositor's
  // surface): waits for the retrace it is for and counts it shown there.
  void NothingToPresent();

  Decision Current() const { return decision_; }
  // The retrace's period: measured where presents wait, else the reported one.
  double Period() const { return period_; }
  // How many retraces each frame is held: 1 up to 85 Hz, n at about n x 60 Hz,
  // 0 where each frame waits for the first retrace after its 1/60 s tick.
  int RetracesPerFrame() const;
  // How long before its retrace a frame starts its work.
  double Margin() const { return margin_ + presentNeeds_; }

  // Frames watched before deciding; the first ones presented at once.
  static constexpr int kWatchedFrames = 12;
  static constexpr int kImmediateFrames = 4;

 private:
  void Decide();
  // The time of the retrace that the next frame is for.
  double NextRetrace() const;
  // How long before `retrace` the next frame starts.
  double MarginFor(double retrace) const;
  // The cadence starts again from a frame shown at `when`.
  void Anchor(double when);
  // The measured period, refined over long spans of waited presents.
  void Measure(double returned);
  // The frame's cost, from its start to `now`, into the margin.
  void Cost(double now);

  PacerClock& clock_;
  double reported_ = 1.0 / 60;
  double period_ = 1.0 / 60;
  Decision decision_ = Decision::Emulated;

  bool anchored_ = false;
  double shown_ = 0;       // the retrace that showed the last frame
  double tickAnchor_ = 0;  // tick 0 of the 60 Hz mode, where it is emulated
  int64_t tick_ = 0;       // the tick of the last frame
  double target_ = 0;      // the retrace the frame being presented is for
  double called_ = 0;      // when that present was called
  double stated_ = 0;      // the compositor's stated refresh (0: none)
  double presented_ = -1;  // when the last frame went up, as the compositor says (-1: not said)
  bool committed_ = false; // a frame was committed since the last one with nothing to commit

  // The frame's own cost and the margin it gives.
  static constexpr int kCosts = 128;
  bool timed_ = false;
  double due_ = 0;
  double started_ = 0;
  double costs_[kCosts] = {};
  int64_t costCount_ = 0;
  double margin_ = 0.003;
  double presentNeeds_ = 0;  // more margin for presents that missed their retrace although called in time
  int64_t frames_ = 0;

  // Watching.
  int watched_ = 0;
  double watchPeriod_ = 1.0 / 60;
  double returns_[kWatchedFrames] = {};
  double lastReturn_ = -1;

  // Presents that wait: the measuring span, and presents seen not to wait.
  double spanStart_ = 0;
  int64_t spanRetraces_ = 0;
  int earlyReturns_ = 0;
};

// One frame on a compositor's surface: with changes, `commit()` shows them
// (waiting for the compositor to have taken the commit before); with none,
// nothing is committed and the frame keeps the compositor's cadence by the
// clock. `paced`: the frame counts (not the display's clear after a new mode).
template <class Commit>
void PresentOnCompositor(RetracePacer& pacer, bool changed, bool paced, Commit commit) {
  if (!changed) {
    if (paced) pacer.NothingToPresent();
    return;
  }
  if (paced) pacer.BeforePresent();
  commit();
  if (paced) pacer.AfterPresent();
}

}  // namespace brastelon
