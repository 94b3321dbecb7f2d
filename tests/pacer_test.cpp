// The retrace pacer on a fake clock: one present per retrace (the 60 Hz mode
// on faster displays) whatever the presents themselves do (wait for a real
// retrace, copy for a long time, or return at once), decided from what the
// first frames show, and frames that start their work just before their retrace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/video/retrace_pacer.h"

namespace brastelon {
namespace {

class FakeClock : public PacerClock {
 public:
  double T = 1000.0;
  std::function<double()> Late = [] { return 0.0; };  // how late a sleeper wakes
  double Now() override { return T; }
  void SleepUntil(double when) override {
    if (when > T) T = when + Late();
  }
};

// A little generator of its own, so every run of a case is the same.
struct Lcg {
  uint32_t s = 12345;
  double Next() {  // 0..1
    s = s * 1664525u + 1013904223u;
    return double(s >> 8) / double(1u << 24);
  }
};

// What a present does with the clock; returns when its frame goes to the
// screen: the retrace it waited for, or the start of its copy.
using PresentFn = std::function<double(FakeClock&, int frame)>;

PresentFn WaitsForRetrace(double hz, double phase) {
  return [=](FakeClock& c, int) {
    const double k = std::floor((c.T - phase) * hz) + 1;  // the next retrace after the call
    c.T = phase + k / hz;
    return c.T;
  };
}
// A present that waits for the first retrace at least `needs` seconds after its call.
PresentFn WaitsForRetraceNeeding(double hz, double phase, double needs) {
  return [=](FakeClock& c, int) {
    c.T = phase + (std::floor((c.T + needs - phase) * hz) + 1) / hz;
    return c.T;
  };
}
PresentFn Copies(const std::function<double(int)>& seconds) {
  return [=](FakeClock& c, int frame) {
    const double start = c.T;
    c.T += seconds(frame);
    return start;
  };
}

struct Frames {
  std::vector<double> Shown;  // when each frame reached the screen
  std::vector<double> Called;
  std::vector<double> Started;  // when each frame began its work (read the input)
  RetracePacer::Decision Decision;
};

// `frames` frames, each with `work(frame)` seconds of drawing before its present.
Frames Play(RetracePacer& pacer, FakeClock& clock, const PresentFn& present, int frames,
         const std::function<double(int)>& work) {
  Frames run;
  for (int f = 0; f < frames; ++f) {
    clock.T += work(f);
    pacer.BeforePresent();
    run.Called.push_back(clock.T);
    run.Shown.push_back(present(clock, f));
    pacer.AfterPresent();
  }
  run.Decision = pacer.Current();
  return run;
}

// The frame loop as the game runs it: each frame waits until it is due
// (FrameDue) and only then reads the input, steps and draws for `work(frame)`
// seconds, and presents.
Frames PlayLate(RetracePacer& pacer, FakeClock& clock, const PresentFn& present, int frames,
                const std::function<double(int)>& work) {
  Frames run;
  for (int f = 0; f < frames; ++f) {
    clock.SleepUntil(pacer.FrameDue());
    run.Started.push_back(clock.T);
    clock.T += work(f);
    pacer.BeforePresent();
    run.Called.push_back(clock.T);
    run.Shown.push_back(present(clock, f));
    pacer.AfterPresent();
  }
  run.Decision = pacer.Current();
  return run;
}

const char* Name(RetracePacer::Decision d) {
  switch (d) {
    case RetracePacer::Decision::Watching: return "watching";
    case RetracePacer::Decision::PresentsWait: return "presents wait";
    case RetracePacer::Decision::Emulated: return "emulated";
    case RetracePacer::Decision::Compositor: return "the compositor's";
  }
  return "?";
}

// After the watched frames: `seconds` of play show exactly refresh x seconds
// frames (one per retrace, none skipped while the work fits), and no two
// frames land in one retrace.
TEST(RetracePacer, OneFramePerRetraceOnEveryKindOfPresent) {
  using D = RetracePacer::Decision;
  struct Case {
    std::string name;
    int reportedHz;
    bool mayWait;
    std::function<PresentFn(Lcg&)> present;
    double work;       // seconds of drawing per frame (plus up to 1 ms at random)
    double lateWake;   // a sleeper wakes up to this late (loaded machine)
    D decision;
    double shownHz;    // frames a second on the screen
  };
  const Case cases[] = {
      {"real vsync at 60 Hz", 60, true, [](Lcg&) { return WaitsForRetrace(60, 0.0042); }, 0.002, 0, D::PresentsWait, 60},
      {"real vsync a little off the reported rate", 60, true, [](Lcg&) { return WaitsForRetrace(59.94, 0.011); },
       0.001, 0, D::PresentsWait, 59.94},
      {"real vsync at 144 Hz: the 60 Hz mode", 144, true, [](Lcg&) { return WaitsForRetrace(144, 0.001); }, 0.001, 0,
       D::PresentsWait, 60},
      {"real vsync whose first present is a slow full upload", 60, true,
       [](Lcg&) {
         PresentFn vsync = WaitsForRetrace(60, 0.007);
         return PresentFn([vsync](FakeClock& c, int f) {
           if (f == 0) c.T += 0.030;
           return vsync(c, f);
         });
       },
       0.002, 0, D::PresentsWait, 60},
      {"real vsync on a loaded machine", 60, true,
       [](Lcg& r) {
         PresentFn vsync = WaitsForRetrace(60, 0.003);
         return PresentFn([vsync, &r](FakeClock& c, int f) {
           const double t = vsync(c, f);
           c.T += r.Next() * 0.002;  // the waiting thread runs again a little late
           return t;
         });
       },
       0.001, 0.001, D::PresentsWait, 60},
      {"software present of 12 ms", 60, true, [](Lcg&) { return Copies([](int) { return 0.012; }); }, 0.002, 0,
       D::Emulated, 60},
      {"software present of 14 ms, most of a refresh", 60, true,
       [](Lcg&) { return Copies([](int) { return 0.014; }); }, 0.0005, 0, D::Emulated, 60},
      {"software present of 3 to 14 ms, a full one first", 60, true,
       [](Lcg& r) { return Copies([&r](int f) { return f == 0 ? 0.025 : 0.003 + r.Next() * 0.011; }); }, 0.001,
       0, D::Emulated, 60},
      {"instant present", 60, true, [](Lcg&) { return Copies([](int) { return 0.00002; }); }, 0.0005, 0,
       D::Emulated, 60},
      {"instant present, refresh unknown", 0, true, [](Lcg&) { return Copies([](int) { return 0.0; }); }, 0.0005,
       0, D::Emulated, 60},
      {"instant present at 75 Hz on a loaded machine", 75, true,
       [](Lcg&) { return Copies([](int) { return 0.0001; }); }, 0.001, 0.004, D::Emulated, 75},
      {"window surface: presents known not to wait", 60, false,
       [](Lcg&) { return Copies([](int) { return 0.002; }); }, 0.001, 0, D::Emulated, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lcg random;
    FakeClock clock;
    clock.Late = [&] { return random.Next() * c.lateWake; };
    RetracePacer pacer(clock);
    pacer.SetRefresh(c.reportedHz);
    pacer.Restart(c.mayWait);
    const PresentFn present = c.present(random);
    const auto work = [&](int) { return c.work + random.Next() * 0.001; };
    Play(pacer, clock, present, RetracePacer::kWatchedFrames + 4, work);  // watched and settled
    const Frames run = Play(pacer, clock, present, int(c.shownHz * 11), work);
    EXPECT_STREQ(Name(run.Decision), Name(c.decision));
    // Frames shown in the 10 s after the first one.
    const double from = run.Shown.front();
    const auto shown = std::count_if(run.Shown.begin(), run.Shown.end(), [&](double t) { return t < from + 10.0; });
    EXPECT_NEAR(double(shown), c.shownHz * 10.0, 1.0);
    const double period = 1.0 / c.shownHz;
    double closest = 1e9;
    for (std::size_t i = 1; i < run.Shown.size(); ++i) closest = std::min(closest, run.Shown[i] - run.Shown[i - 1]);
    EXPECT_GT(closest, period * 0.5) << "two frames in one retrace";
  }
}

// The emulated retrace keeps its cadence: with nothing late, the presents are
// called exactly a whole number of refreshes after the first, one more each
// frame, for ten minutes of frames.
TEST(RetracePacer, EmulatedRetraceNeitherDriftsNorBunches) {
  FakeClock clock;
  RetracePacer pacer(clock);
  pacer.SetRefresh(60);
  pacer.Restart(false);
  const Frames run = Play(pacer, clock, Copies([](int) { return 0.004; }), 36000, [](int f) { return f % 7 * 0.001; });
  for (std::size_t i = 0; i < run.Called.size(); ++i) {
    const double retraces = (run.Called[i] - run.Called[0]) * 60;
    ASSERT_NEAR(retraces, double(i), 1e-6) << "frame " << i;
  }
}

// A frame that takes longer than a refresh loses its retrace, and the next
// one is not hurried to make up for it; after a pause the frames go on at the
// cadence with no burst.
TEST(RetracePacer, LateFramesAndPausesAreNotMadeUp) {
  FakeClock clock;
  RetracePacer pacer(clock);
  pacer.SetRefresh(60);
  pacer.Restart(true);
  const PresentFn present = Copies([](int) { return 0.003; });
  Play(pacer, clock, present, 20, [](int) { return 0.001; });
  const Frames slow = Play(pacer, clock, present, 200, [](int f) { return f % 50 == 0 ? 0.025 : 0.001; });
  clock.T += 2.0;  // the window was in the background
  const Frames resumed = Play(pacer, clock, present, 200, [](int) { return 0.001; });
  for (const Frames* run : {&slow, &resumed}) {
    for (std::size_t i = 1; i < run->Shown.size(); ++i)
      ASSERT_GT(run->Shown[i] - run->Shown[i - 1], 0.9 / 60) << "frame " << i;
  }
  EXPECT_NEAR(resumed.Shown.back() - resumed.Shown.front(), 199.0 / 60, 1e-6);
}

// Nothing holds back a present made after the retrace that followed the last
// present's: the menus' frames, at least 30 ms apart, go up as soon as they are
// drawn, and a frame late by a whole refresh goes up at once, the frames after
// it one refresh apart again.
TEST(RetracePacer, APresentAfterAWholeRefreshGoesUpAtOnce) {
  struct Case {
    std::string name;
    int hz;
    double work;  // seconds from one present's return to the next one's call
  };
  const Case cases[] = {
      {"menu frames at 60 Hz", 60, 0.0302},
      {"menu frames at 144 Hz", 144, 0.0304},
      {"menu frames at 30 Hz", 30, 0.0335},
      {"frames just over a refresh apart", 60, 0.0168},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    RetracePacer pacer(clock);
    pacer.SetRefresh(c.hz);
    pacer.Restart(false);
    const Frames run = Play(pacer, clock, Copies([](int) { return 0.0003; }), 200, [&](int) { return c.work; });
    for (std::size_t i = 1; i < run.Called.size(); ++i)
      ASSERT_NEAR(run.Called[i] - run.Called[i - 1], c.work + 0.0003, 1e-9) << "frame " << i << " waited";
  }

  FakeClock clock;
  RetracePacer pacer(clock);
  pacer.SetRefresh(60);
  pacer.Restart(false);
  const Frames run = Play(pacer, clock, Copies([](int) { return 0.002; }), 60, [](int f) { return f == 30 ? 0.020 : 0.001; });
  ASSERT_NEAR(run.Called[30] - run.Called[29], 0.022, 1e-9) << "the late frame waited";
  for (std::size_t i = 31; i < run.Called.size(); ++i)
    ASSERT_NEAR(run.Called[i] - run.Called[30], double(i - 30) / 60, 1e-9) << "frame " << i;
}

// Presents that waited for the retrace and stop waiting (a hidden window, a
// driver that gives up vsync) are paced by the emulated retrace from then on.
TEST(RetracePacer, PresentsThatStopWaitingArePacedHere) {
  FakeClock clock;
  RetracePacer pacer(clock);
  pacer.SetRefresh(60);
  pacer.Restart(true);
  const PresentFn vsync = WaitsForRetrace(60, 0.005);
  const Frames waited = Play(pacer, clock, vsync, 100, [](int) { return 0.001; });
  ASSERT_EQ(waited.Decision, RetracePacer::Decision::PresentsWait);
  const Frames after = Play(pacer, clock, Copies([](int) { return 0.0001; }), 620, [](int) { return 0.001; });
  EXPECT_EQ(after.Decision, RetracePacer::Decision::Emulated);
  // At most the two quick frames that showed the change come early.
  int early = 0;
  for (std::size_t i = 1; i < after.Shown.size(); ++i) early += after.Shown[i] - after.Shown[i - 1] < 0.5 / 60;
  EXPECT_LE(early, 2);
  EXPECT_NEAR(after.Shown.back() - after.Shown[20], 599.0 / 60, 2.0 / 60);
}

// Displays faster than 85 Hz show the 60 Hz mode: about n x 60 Hz holds each
// frame exactly n retraces (so 119.88 Hz gives 59.94 steps a second), other
// rates show each frame at the first retrace after its 1/60 s tick; up to 85 Hz
// every retrace takes a frame. The rate is the one the presents that wait show,
// whatever the mode reports; without them, the reported one. Each frame starts
// its work just before its retrace, however the rate is met.
TEST(RetracePacer, FasterDisplaysShowTheSixtyHertzMode) {
  struct Case {
    double realHz;  // presents wait for a retrace at this rate; 0: they do not wait
    int reportedHz;
    int held;         // retraces per frame, 0 for the first retrace after each tick
    double stepsHz;   // frames a second on the screen
  };
  const Case cases[] = {
      {50, 50, 1, 50},       {59.94, 60, 1, 59.94}, {60, 60, 1, 60},      {75, 75, 1, 75},
      {85, 85, 1, 85},       {119.88, 120, 2, 59.94}, {120, 120, 2, 60},  {144, 144, 0, 60},
      {165, 165, 0, 60},     {180, 180, 3, 60},     {240, 240, 4, 60},
      // The mode reports another rate than the display's.
      {144, 60, 0, 60},      {60, 144, 1, 60},      {240, 0, 4, 60},      {119.88, 60, 2, 59.94},
      {75, 165, 1, 75},      {165, 120, 0, 60},     {50, 60, 1, 50},
      // Presents that do not wait: the emulated retrace at the reported rate.
      {0, 50, 1, 50},        {0, 60, 1, 60},        {0, 0, 1, 60},        {0, 85, 1, 85},
      {0, 120, 2, 60},       {0, 144, 0, 60},       {0, 165, 0, 60},      {0, 240, 4, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("display " + std::to_string(c.realHz) + " Hz, reported " + std::to_string(c.reportedHz) + " Hz");
    Lcg random;
    FakeClock clock;
    clock.Late = [&] { return random.Next() * 0.0001; };
    RetracePacer pacer(clock);
    pacer.SetRefresh(c.reportedHz);
    const bool waits = c.realHz > 0;
    pacer.Restart(waits);
    const PresentFn present = waits ? WaitsForRetrace(c.realHz, 0.0031) : Copies([](int) { return 0.0002; });
    const auto work = [&](int) { return 0.0004 + random.Next() * 0.0002; };
    const Frames settling = PlayLate(pacer, clock, present, RetracePacer::kWatchedFrames + 60, work);
    const Frames run = PlayLate(pacer, clock, present, int(c.stepsHz * 11), work);
    EXPECT_STREQ(Name(run.Decision), Name(waits ? RetracePacer::Decision::PresentsWait : RetracePacer::Decision::Emulated));
    EXPECT_EQ(pacer.RetracesPerFrame(), c.held);
    const double from = run.Shown.front();
    const auto shown = std::count_if(run.Shown.begin(), run.Shown.end(), [&](double t) { return t < from + 10.0; });
    EXPECT_NEAR(double(shown), c.stepsHz * 10.0, 1.0);
    // Every frame on a retrace of its own, a whole number of them after the
    // last: n where counted, else the first retrace at or after its tick, the
    // ticks 1/60 s apart from the frame that started the cadence (the last
    // watched one where presents wait, else the first).
    const double retrace = 1.0 / (waits ? c.realHz : (c.reportedHz > 0 ? c.reportedHz : 60));
    // A frame on the emulated retrace goes up as soon as it is drawn, the margin before its retrace at most.
    const double late = waits ? 1e-9 : 0.0015;
    for (std::size_t i = 1; i < run.Shown.size(); ++i) {
      const double retraces = (run.Shown[i] - run.Shown[i - 1]) / retrace;
      ASSERT_NEAR(retraces, std::round(retraces), late / retrace) << "frame " << i << " off the retrace";
      ASSERT_GE(std::round(retraces), 1) << "frame " << i << " in the retrace of the one before";
      if (c.held > 0) {
        ASSERT_EQ(std::round(retraces), c.held) << "frame " << i;
      }
    }
    if (c.held == 0) {
      std::vector<double> all = settling.Shown;
      all.insert(all.end(), run.Shown.begin(), run.Shown.end());
      const std::size_t first = waits ? RetracePacer::kWatchedFrames - 1 : 0;
      for (std::size_t i = first + 1; i < all.size(); ++i) {
        const double tick = double(i - first) / 60;
        const double due = std::ceil(tick / retrace - 1e-9) * retrace;
        ASSERT_NEAR(all[i] - all[first], due, late) << "frame " << i << " not at the first retrace after its tick";
      }
    }
    // The input is read late: most frames start less than a millisecond and a
    // half before their retrace (every 16th, where presents wait, half a
    // refresh, to look whether they still do).
    std::vector<double> ahead;
    for (std::size_t i = 0; i < run.Shown.size(); ++i) ahead.push_back(run.Shown[i] - run.Started[i]);
    std::sort(ahead.begin(), ahead.end());
    EXPECT_LT(ahead[ahead.size() * 9 / 10], 0.0015);
  }
}

// Presents that return late by up to 2 ms after their retrace (a loaded
// machine) give a first measure a little off; counted over the retraces that
// follow it becomes exact, and a 119.88 Hz display holds each frame two
// retraces.
TEST(RetracePacer, TheMeasuredRateIsRefinedOverTheRun) {
  Lcg random;
  FakeClock clock;
  RetracePacer pacer(clock);
  pacer.SetRefresh(0);
  pacer.Restart(true);
  const PresentFn vsync = WaitsForRetrace(119.88, 0.002);
  const PresentFn present = [&](FakeClock& c, int f) {
    const double t = vsync(c, f);
    c.T += random.Next() * 0.002;
    return t;
  };
  const auto work = [](int) { return 0.0005; };
  PlayLate(pacer, clock, present, 300, work);
  EXPECT_NEAR(pacer.Period(), 1 / 119.88, 1e-5);
  EXPECT_EQ(pacer.RetracesPerFrame(), 2);
  const Frames run = PlayLate(pacer, clock, present, 600, work);
  for (std::size_t i = 1; i < run.Shown.size(); ++i)
    ASSERT_NEAR(run.Shown[i] - run.Shown[i - 1], 2 / 119.88, 1e-9) << "frame " << i;
}

// The margin before the retrace follows the frames' cost: a frame that takes
// longer from one moment on misses its retrace once at most, and a single slow
// frame widens the margin of the next one only.
TEST(RetracePacer, TheMarginFollowsTheFramesCost) {
  for (const bool waits : {true, false}) {
    SCOPED_TRACE(waits ? "presents wait" : "emulated retrace");
    FakeClock clock;
    RetracePacer pacer(clock);
    pacer.SetRefresh(60);
    pacer.Restart(waits);
    const PresentFn present = waits ? WaitsForRetrace(60, 0.004) : Copies([](int) { return 0.0002; });
    PlayLate(pacer, clock, present, 200, [](int) { return 0.0005; });
    EXPECT_LT(pacer.Margin(), 0.0015);
    const Frames slower = PlayLate(pacer, clock, present, 300, [](int f) { return f == 150 ? 0.006 : 0.004; });
    int missed = 0;
    for (std::size_t i = 1; i < slower.Shown.size(); ++i) missed += slower.Shown[i] - slower.Shown[i - 1] > 1.5 / 60;
    EXPECT_LE(missed, 2) << "one for the step, one for the slow frame";
    EXPECT_GT(pacer.Margin(), 0.004);
    EXPECT_LT(pacer.Margin(), 0.0065);
    // Frames start no earlier than the margin asks (but those that look whether presents still wait).
    const auto early = std::count_if(slower.Shown.begin() + 200, slower.Shown.end(), [&, i = 200](double shown) mutable {
      return shown - slower.Started[std::size_t(i++)] > 0.0065;
    });
    EXPECT_LE(early, waits ? 100 / 16 + 1 : 0);
  }
}

// A present that needs time of its own before the retrace (a graphics card
// finishing the picture) makes frames miss their retrace a few times at most,
// then the margin leaves that time.
TEST(RetracePacer, PresentsThatNeedTimeBeforeTheRetraceGetIt) {
  FakeClock clock;
  RetracePacer pacer(clock);
  pacer.SetRefresh(60);
  pacer.Restart(true);
  const PresentFn present = WaitsForRetraceNeeding(60, 0.002, 0.002);
  const Frames run = PlayLate(pacer, clock, present, 600, [](int) { return 0.0005; });
  ASSERT_EQ(run.Decision, RetracePacer::Decision::PresentsWait);
  int missed = 0, missedLate = 0;
  for (std::size_t i = 1; i < run.Shown.size(); ++i) {
    const bool miss = run.Shown[i] - run.Shown[i - 1] > 1.5 / 60;
    missed += miss;
    missedLate += miss && i >= 100;
  }
  EXPECT_LE(missed, 8);
  EXPECT_EQ(missedLate, 0);
  EXPECT_GT(pacer.Margin(), 0.002);
  EXPECT_LT(pacer.Margin(), 0.0035) << "the margin grew only as far as needed";
}

// Presents found to wait that stop waiting while the frames start late are
// found by the frames that now and then start early, and the pace holds
// meanwhile.
TEST(RetracePacer, PresentsThatStopWaitingAreFoundWhileFramesStartLate) {
  FakeClock clock;
  RetracePacer pacer(clock);
  pacer.SetRefresh(60);
  pacer.Restart(true);
  const auto work = [](int) { return 0.0005; };
  ASSERT_EQ(PlayLate(pacer, clock, WaitsForRetrace(60, 0.005), 100, work).Decision, RetracePacer::Decision::PresentsWait);
  const Frames after = PlayLate(pacer, clock, Copies([](int) { return 0.0001; }), 600, work);
  EXPECT_EQ(after.Decision, RetracePacer::Decision::Emulated);
  for (std::size_t i = 1; i < after.Shown.size(); ++i)
    ASSERT_GT(after.Shown[i] - after.Shown[i - 1], 0.5 / 60) << "frame " << i;
  // Found within two looks; until then each frame came a little early.
  EXPECT_NEAR(after.Shown[40] - after.Shown.front(), 40.0 / 60, 1.5 / 60);
  EXPECT_NEAR(after.Shown.back() - after.Shown[40], 559.0 / 60, 1e-6);
}

}  // namespace
}  // namespace brastelon

namespace brastelon {
namespace {

// A compositor on the fake clock. It repaints only for a commit: at the first
// retrace of its display after it (`Hz`, from `Phase`), or, `AtOnceWhenIdle`
// (weston's X11 backend), at once when it was idle and then every 1/Hz after
// its last repaint. A commit first waits for the repaint that takes the one
// before (its frame callback). Each repaint's presentation feedback says when
// it went up, its refresh stated as `Stated` (0: none), where it has `Feedback`.
struct FakeCompositor {
  FakeClock& Clock;
  double Hz, Phase;
  bool AtOnceWhenIdle, Feedback;
  double Stated;
  std::vector<double> Commits, Repaints;
  std::size_t Told = 0;

  void Commit() {
    if (!Repaints.empty() && Repaints.back() > Clock.T) Clock.T = Repaints.back();
    Commits.push_back(Clock.T);
    const double last = Repaints.empty() ? -1e9 : Repaints.back();
    Repaints.push_back(AtOnceWhenIdle ? (Clock.T > last + 1 / Hz ? Clock.T + 0.001 : last + 1 / Hz)
                                      : Phase + (std::floor((Clock.T - Phase) * Hz) + 1) / Hz);
  }
  // The feedback that has come by now, read by the game.
  void Tell(RetracePacer& pacer) {
    for (; Told < Repaints.size() && Repaints[Told] <= Clock.T; ++Told)
      if (Feedback) pacer.Presented(Repaints[Told], Stated);
  }
};

struct CompositorFrames {
  std::vector<double> Started, Done;  // when each frame began its work, and when its present returned
  std::size_t CommitsBefore = 0, CommitsAfter = 0;
};

// Frames as the game makes them on a compositor's surface: each waits until it is
// due, works for a millisecond and presents; `changed(frame)` says whether it
// changed anything.
CompositorFrames PlayOn(RetracePacer& pacer, FakeClock& clock, FakeCompositor& compositor, int frames,
                        const std::function<bool(int)>& changed) {
  CompositorFrames run;
  run.CommitsBefore = compositor.Commits.size();
  for (int f = 0; f < frames; ++f) {
    compositor.Tell(pacer);
    clock.SleepUntil(pacer.FrameDue());
    run.Started.push_back(clock.T);
    clock.T += 0.001;
    compositor.Tell(pacer);
    PresentOnCompositor(pacer, changed(f), true, [&] { compositor.Commit(); });
    run.Done.push_back(clock.T);
  }
  run.CommitsAfter = compositor.Commits.size();
  return run;
}

long InTenSeconds(const std::vector<double>& times, double from) {
  return std::count_if(times.begin(), times.end(), [&](double t) { return t >= from && t < from + 10.0; });
}

// A still screen commits nothing, while its frames keep the compositor's
// refresh and, where its presentation feedback says when frames went up, its
// phase; the first change after it commits within its own frame and goes up at
// the compositor's next retrace; while the picture moves, one frame for each
// the compositor shows.
TEST(RetracePacer, AStillScreenCommitsNothingAndKeepsTheCompositorsPace) {
  struct Case {
    std::string name;
    double hz, phase;
    bool atOnceWhenIdle, feedback;
    double stated;
    int reportedHz;
    double stepsHz;     // frames a second, moving or still
    bool phaseKnown;    // the still screen's frames lie on the compositor's retraces
  };
  const Case cases[] = {
      {"60 Hz, its refresh stated", 60, 0.0037, false, true, 1.0 / 60, 60, 60, true},
      {"60 Hz, feedback without a refresh", 60, 0.0037, false, true, 0, 60, 60, true},
      {"60 Hz, no presentation feedback", 60, 0.0037, false, false, 0, 60, 60, false},
      {"75 Hz stated, the mode says 60", 75, 0.001, false, true, 1.0 / 75, 60, 75, true},
      {"144 Hz stated, the mode says 60: the 60 Hz mode", 144, 0.002, false, true, 1.0 / 144, 60, 60, true},
      {"weston's X11 backend: every 19.7 ms, at once when idle, 60 Hz stated", 1 / 0.01967, 0, true, true,
       1.0 / 60, 60, 1 / 0.01967, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    FakeCompositor compositor{clock, c.hz, c.phase, c.atOnceWhenIdle, c.feedback, c.stated, {}, {}, 0};
    RetracePacer pacer(clock);
    pacer.SetRefresh(c.reportedHz);
    pacer.RestartOnCompositor();
    const auto moving = [](int) { return true; };
    PlayOn(pacer, clock, compositor, 300, moving);
    // Moving: one frame for each the compositor shows.
    const CompositorFrames run = PlayOn(pacer, clock, compositor, int(c.stepsHz * 11), moving);
    EXPECT_NEAR(double(InTenSeconds(run.Started, run.Started[5])), c.stepsHz * 10, 1.0);
    EXPECT_NEAR(double(InTenSeconds(run.Started, run.Started[5])),
                double(InTenSeconds(compositor.Repaints, run.Started[5])), 1.0);
    const double lastShown = compositor.Repaints.back();

    // Still: nothing committed, the steps at the compositor's refresh (and phase).
    const CompositorFrames still = PlayOn(pacer, clock, compositor, int(c.stepsHz * 11), [](int) { return false; });
    ASSERT_EQ(still.CommitsAfter, still.CommitsBefore) << "committed while nothing changed";
    EXPECT_NEAR(double(InTenSeconds(still.Started, still.Started[5])), c.stepsHz * 10, 1.0);
    if (c.phaseKnown) {
      const double grid = c.atOnceWhenIdle ? lastShown : c.phase, period = 1 / c.hz;
      for (std::size_t i = 1; i < still.Done.size(); ++i) {
        const double off = std::remainder(still.Done[i] - grid, period);
        ASSERT_NEAR(off, 0, 0.0002) << "still frame " << i << " off the compositor's retraces";
      }
    }

    // The first change commits within its frame and goes up at the compositor's next retrace.
    const CompositorFrames change = PlayOn(pacer, clock, compositor, 1, moving);
    ASSERT_EQ(change.CommitsAfter, change.CommitsBefore + 1);
    EXPECT_LT(compositor.Commits.back() - change.Started[0], 0.0011) << "the commit waited";
    EXPECT_LT(compositor.Repaints.back() - change.Started[0], 1 / c.hz + 0.0011) << "not at the next retrace";
    if (c.phaseKnown && !c.atOnceWhenIdle) {
      EXPECT_LT(compositor.Repaints.back() - change.Started[0], 0.005) << "its work did not start just before its retrace";
    }
    // And the picture moves on at one frame for each the compositor shows.
    const CompositorFrames after = PlayOn(pacer, clock, compositor, int(c.stepsHz * 11), moving);
    EXPECT_NEAR(double(InTenSeconds(after.Started, after.Started[0])),
                double(InTenSeconds(compositor.Repaints, after.Started[0])), 1.0);
  }
}

}  // namespace
}  // namespace brastelon
