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
// time, on every way of presenting. This comment is where the pacing rules are
// written down; the docs point here.
//
// Which retraces take a frame: up to 85 Hz (the monitors the game was made
// for) every one. Faster displays show the 60 Hz mode the game was made for:
// at about n x 60 Hz (within 0.5 %: 119.88, 120, 180, 240) each frame is held
// exactly n retraces, counted from the retrace that showed the last one
// (119.88 Hz gives 59.94 steps a second); at other rates (144, 165) each frame
// goes up at the first retrace after its 1/60 s tick, the ticks counted from
// the first frame of a run, so neither drifts and no retrace shows two frames.
//
// Presents that wait for the retrace themselves (a renderer with vsync) are
// left to do so, and the retrace's period is measured from their returns and
// refined over the whole run (the retraces counted between returns): that rate,
// not the mode's reported one, decides how frames are held (SDL's rate is a
// rounded integer, and a desktop's may be another monitor's). Every other
// present (the framebuffer's never wait) is paced here by an emulated retrace
// at the reported rate of the window's display (60 Hz when unknown): a fixed
// cadence, counted from the first present of a run, so it does not drift. A
// present made after the retrace its frame was due at goes up at once and the
// count starts again from it: nothing waits to be shown (each menu frame, 30 ms
// after the last; the first after a pause; a late frame, not made up for). The
// display's clear to black after a new mode is no flip and is not paced.
//
// Input is read late: FrameDue says when the next frame should start its work
// so that it is ready just before its retrace; before an idle pass at which the
// frame timer fires, the message loop sleeps until then and takes the events
// that came meanwhile before the keyboard is read (one wake-up a frame). The
// margin is measured from the frames' own cost, from the moment each was due to
// start (a late wake-up counts) to its present: 1.25 times the larger of the
// 95th percentile of the last 128 frames and the last frame's, plus 0.5 ms, as
// emulators' "frame delay" does, so a frame that turns slower misses one
// retrace, not several. Where a present that waits misses its retrace although
// called before it (a graphics card finishing the picture), the margin grows by
// half a millisecond for good. On the emulated retrace a frame that started when
// it was due goes up as soon as it is drawn, counted as its retrace's (one drawn
// earlier waits for that retrace); where presents wait, the present is called
// that margin before the retrace it waits for, never before the retrace ahead
// of it. A key press is then on the screen about half a frame plus the frame's
// cost later on average, a refresh sooner than reading it right after the last
// present.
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
