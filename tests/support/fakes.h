#pragma once
// Stand-ins for the screen, the keyboard and joystick, and the random
// generator, so the real form can be driven frame by frame without a display.
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/Random.h"
#include "platform/components/display.h"
#include "platform/components/input.h"
#include "platform/drawing/shown_picture.h"
#include "platform/components/sound.h"
#include "platform/drawing/surface.h"

namespace brastelon::testing {

// The screen as the presenter keeps it: each picture presented reaches it only
// through the rectangles found changed since the last one (all of it after a
// new mode), so a drawing that leaves a changed tile looking unchanged shows
// on it as it would on the real screen.
class FakeScreen : public Presenter {
 public:
  std::vector<DisplayMode> Listed{{640, 480}, {800, 600}, {1024, 768}};
  bool FailAcquire = false;
  bool IsActive = true;
  bool LostMark = false;
  TPoint Cursor;
  bool CursorVisible = true;
  int Presents = 0;
  DisplayMode Mode;
  std::vector<uint16_t> LastShown;  // what the screen shows of the pictures presented, row by row
  std::function<void(const Surface&)> OnPresent;  // sees each picture presented, before it is kept

  void Acquire() override;
  std::vector<DisplayMode> Modes(DisplayMode) override { return Listed; }
  void SetMode(DisplayMode mode) override {
    Mode = mode;
    sent_.ShowWholeNext();
  }
  void Present(const Surface& picture) override;
  void Release() override {}
  bool Active() override { return IsActive; }
  bool LostSinceAsked() override {
    const bool lost = LostMark;
    LostMark = false;
    return lost;
  }
  TPoint CursorPos() override { return Cursor; }
  void SetCursorVisible(bool visible) override { CursorVisible = visible; }
  uint16_t Shown(int x, int y) const { return LastShown[std::size_t(y) * std::size_t(Mode.Width) + std::size_t(x)]; }

 private:
  ShownPicture sent_;
};

class FakeInput : public InputSource {
 public:
  std::set<uint32_t> Down;  // virtual-key codes held
  JoystickReading Stick;
  bool InFront = true;
  int Opens = 0;  // how often the devices were opened
  void Open() override { ++Opens; }
  bool Foreground() override { return InFront; }
  bool KeyDown(uint32_t vk) override { return Down.count(vk) != 0; }
  JoystickReading Joystick() override { return Stick; }
};

// Gives the scripted numbers first, then zeros; seeding is counted.
class ScriptedRandom : public TRandom {
 public:
  std::deque<int> Next;
  int Seeds = 0;
  std::vector<int> Asked;  // the n of each draw
  void Randomize() override { ++Seeds; }
  int Random(int n) override {
    Asked.push_back(n);
    if (Next.empty()) return 0;
    const int v = Next.front();
    Next.pop_front();
    return v;
  }
};

// A machine without a usable sound device.
class NoAudio : public AudioOutput {
 public:
  bool Open(int, int, Callback) override { return false; }
  int Rate() const override { return 0; }
  int Channels() const override { return 0; }
  void Lock() override {}
  void Unlock() override {}
  void Close() override {}
  std::string Error() const override { return "no sound device"; }
};

// Virtual-key codes of the game's keys.
namespace vk {
constexpr uint32_t Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
constexpr uint32_t Enter = 0x0D, Space = 0x20, Escape = 0x1B;
constexpr uint32_t A = 'A', D = 'D', S = 'S', W = 'W';
}  // namespace vk

}  // namespace brastelon::testing
