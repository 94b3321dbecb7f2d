// The retrace pacer on a fake clock: one present per retrace whatever the
// presents themselves do (wait for a real retrace, copy for a long time, or
// return at once), decided from what the first frames show.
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
PresentFn Copies(std::function<double(int)> seconds) {
  return [=](FakeClock& c, int frame) {
    const double start = c.T;
    c.T += seconds(frame);
    return start;
  };
}

struct Frames {
  std::vector<double> Shown;  // when each frame reached the screen
  std::vector<double> Called;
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

const char* Name(RetracePacer::Decision d) {
  switch (d) {
    case RetracePacer::Decision::Watching: return "watching";
    case RetracePacer::Decision::PresentsWait: return "presents wait";
    case RetracePacer::Decision::Emulated: return "emulated";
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
      {"real vsync at 144 Hz", 144, true, [](Lcg&) { return WaitsForRetrace(144, 0.001); }, 0.001, 0,
       D::PresentsWait, 144},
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

}  // namespace
}  // namespace brastelon
