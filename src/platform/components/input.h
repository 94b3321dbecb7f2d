#pragma once
#include <array>
#include <cstdint>

namespace brastelon {

// The 36 logical input states, in their stored order.
enum TDXInputState : int {
  isUp, isDown, isLeft, isRight,
  isButton1, isButton2, isButton3, isButton4, isButton5, isButton6, isButton7, isButton8,
  isButton9, isButton10, isButton11, isButton12, isButton13, isButton14, isButton15, isButton16,
  isButton17, isButton18, isButton19, isButton20, isButton21, isButton22, isButton23, isButton24,
  isButton25, isButton26, isButton27, isButton28, isButton29, isButton30, isButton31, isButton32,
};
constexpr int kInputStateCount = 36;

// A joystick as read at one moment; axes run from -32768 to 32767.
struct JoystickReading {
  bool Attached = false;
  int X = 0, Y = 0, Z = 0;
  uint32_t Buttons = 0;  // bit n-1 is button n
};

// Where the states come from: the keyboard by virtual-key code, the first
// attached joystick, and whether the game's window is in front.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Opens the devices, as the form finishes loading.
  virtual void Open() {}
  virtual bool Foreground() = 0;
  virtual bool KeyDown(uint32_t virtualKey) = 0;
  virtual JoystickReading Joystick() = 0;
};

// An axis on the range -1000..1000 with the dead zone (percent of the way
// from centre to end): 0 within it, rising from its edge to full deflection.
int JoystickAxis(int raw, int range = 1000, int deadZonePercent = 50);

class TDXInput {
 public:
  explicit TDXInput(InputSource& source);

  // Three virtual-key codes per state, in state order (0 is no key).
  std::array<uint32_t, 3 * kInputStateCount> KeyboardAssigns{};
  int JoystickRange = 1000;
  int JoystickDeadZone = 50;

  // Opens the devices: once, as the form finishes loading.
  void Open() { source_.Open(); }
  // Reads keyboard and joystick now; every state cleared while the window is not in front.
  void Update();
  bool IsHeld(TDXInputState state) const { return states_[state]; }

 private:
  InputSource& source_;
  std::array<bool, kInputStateCount> states_{};
};

// The stored key assignment: arrows, D, A, W, S, Enter, Space, F2, Escape.
std::array<uint32_t, 3 * kInputStateCount> DefaultKeyboardAssigns();

}  // namespace brastelon
