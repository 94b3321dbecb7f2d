// The polled input states and the idle-driven frame timer.
#include <gtest/gtest.h>

#include "platform/components/input.h"
#include "platform/components/timer.h"
#include "support/fakes.h"

namespace brastelon {
namespace {

using testing::FakeInput;

TEST(Input, KeysSetTheirStatesBothEnterKeysIncluded) {
  FakeInput source;
  TDXInput input(source);
  struct Case {
    uint32_t vk;
    TDXInputState state;
  };
  const Case cases[] = {{0x26, isUp},      {0x28, isDown},    {0x25, isLeft},    {0x27, isRight},
                        {'D', isButton1},  {'A', isButton2},  {'W', isButton3},  {'S', isButton4},
                        {0x0D, isButton5}, {0x20, isButton6}, {0x71, isButton9}, {0x1B, isButton10}};
  // One key is down at a time and every state is compared, so a key that sets a second state, or a
  // state left over from the key before, fails as well.
  for (const Case& c : cases) {
    source.Down = {c.vk};
    input.Update();
    for (int s = 0; s < kInputStateCount; ++s)
      ASSERT_EQ(input.IsHeld(TDXInputState(s)), s == c.state) << "key " << c.vk << " state " << s;
  }
}

TEST(Input, NothingIsHeldWhileTheWindowIsNotInFront) {
  FakeInput source;
  source.Down = {0x20, 0x1B};
  source.Stick.Attached = true;
  // All 32 button bits are set, so the keyboard and the joystick both have something to report
  // when the window loses the front.
  source.Stick.Buttons = ~0u;
  TDXInput input(source);
  input.Update();
  // Proves the input was live before, so the cleared states below come from InFront alone; the
  // keys and buttons stay down.
  EXPECT_TRUE(input.IsHeld(isButton6));
  source.InFront = false;
  input.Update();
  for (int s = 0; s < kInputStateCount; ++s) EXPECT_FALSE(input.IsHeld(TDXInputState(s)));
}

TEST(Input, JoystickAxesHaveAHalfWayDeadZone) {
  struct Case {
    int raw;
    int low, high;  // the axis reading lies in low..high
  };
  // A third or half of the way reads nothing; three quarters is about half of full deflection.
  for (const Case c : {Case{0, 0, 0}, Case{10922, 0, 0}, Case{-16383, 0, 0}, Case{16400, 0, 5},
                       Case{24575, 495, 500}, Case{-24575, -500, -495}, Case{32767, 1000, 1000},
                       Case{-32768, -1000, -1000}}) {
    // Bounds rather than exact values leave room for rounding: scaled from half way, 24575 gives
    // (24575 - 16384) / (32767 - 16384) * 1000, just under 500.
    EXPECT_GE(JoystickAxis(c.raw), c.low) << c.raw;
    EXPECT_LE(JoystickAxis(c.raw), c.high) << c.raw;
  }
}

TEST(Input, JoystickFeedsTheSameStatesAsTheKeys) {
  FakeInput source;
  TDXInput input(source);
  // Bit n of the buttons is button n + 1, so bit 9 sets isButton10 and bit 31 isButton32.
  source.Stick = {true, -24575, 30000, 32767, (1u << 9) | (1u << 31)};  // left, down, Z, buttons 10 and 32
  input.Update();
  EXPECT_TRUE(input.IsHeld(isLeft));
  EXPECT_TRUE(input.IsHeld(isDown));
  EXPECT_FALSE(input.IsHeld(isRight));
  EXPECT_FALSE(input.IsHeld(isUp));
  EXPECT_TRUE(input.IsHeld(isButton10));
  EXPECT_TRUE(input.IsHeld(isButton32));
  EXPECT_FALSE(input.IsHeld(isButton1));
  source.Stick = {true, -10922, 0, 0, 0};  // a third of the way: nothing
  input.Update();
  EXPECT_FALSE(input.IsHeld(isLeft));
  source.Stick.Attached = false;  // unplugged: the keyboard alone
  source.Down = {0x27};
  input.Update();
  EXPECT_TRUE(input.IsHeld(isRight));
}

// The callback captures this, so a probe must stay where it was built: a copy's timer would still
// write to the first one's lags. The clock starts at 1000.
struct TimerProbe {
  TDXTimer timer;
  std::vector<int> lags;
  TimerProbe(int interval) {
    timer.Interval = interval;
    timer.OnTimer = [this](int lag) { lags.push_back(lag); };
    timer.Start(1000);
  }
};

TEST(FrameTimer, FiresOnceAnIntervalHasPassedWithoutCatchingUp) {
  TimerProbe p(30);
  p.timer.Idle(1029, true);
  EXPECT_TRUE(p.lags.empty());
  EXPECT_EQ(p.timer.WaitMs(1029, true), 1);
  p.timer.Idle(1030, true);
  p.timer.Idle(1031, true);
  // The last firing was at 1030, so 95 ms have passed and 95 / 30 gives a lag of 3. The next wait
  // is the full 30 ms, not 25, because the reference moves to 1125 and not to the missed beat at
  // 1120.
  p.timer.Idle(1125, true);  // three intervals late: fires once, reporting them
  EXPECT_EQ(p.lags, (std::vector<int>{1, 3}));
  EXPECT_EQ(p.timer.WaitMs(1125, true), 30);
}

TEST(FrameTimer, IntervalZeroOrNegativeFiresAtEveryIdlePass) {
  for (int interval : {0, -5}) {
    TimerProbe p(interval);
    // The clock stands still at the start time, yet each pass fires with a lag of 1.
    for (int i = 0; i < 3; ++i) p.timer.Idle(1000, true);
    EXPECT_EQ(p.lags, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(p.timer.WaitMs(1000, true), 0);
  }
}

TEST(FrameTimer, StopsWhileInactiveAndRestartsWithAFreshReference) {
  TimerProbe p(30);
  p.timer.Idle(1500, false);
  EXPECT_TRUE(p.lags.empty());
  EXPECT_EQ(p.timer.WaitMs(1500, false), -1);  // wait for a message, not for time
  // Counted from the start at 1000, this pass would fire with a lag of 133.
  p.timer.Idle(5000, true);  // back in front: the reference is taken now
  EXPECT_TRUE(p.lags.empty());
  p.timer.Idle(5029, true);
  EXPECT_TRUE(p.lags.empty());
  p.timer.Idle(5030, true);
  EXPECT_EQ(p.lags, (std::vector<int>{1}));
}

}  // namespace
}  // namespace brastelon
