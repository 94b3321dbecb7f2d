/*
 * Turns keyboard and joystick readings into one table of held states. Update rebuilds the table on
 * each call, and a state is held when either device reports it.
 */
#include "platform/components/input.h"

#include <cstdlib>

namespace brastelon {

int JoystickAxis(int raw, int range, int deadZonePercent) {
  // Scale to the range first, then take the dead zone off the middle.
  long v = long(raw) * range / 32767;
  if (v > range) v = range;
  if (v < -range) v = -range;
  const long zone = long(range) * deadZonePercent / 100;
  const long magnitude = std::labs(v);
  // At 100 percent the clamped magnitude cannot exceed the zone, so this return also prevents a
  // division by zero below.
  if (magnitude <= zone) return 0;
  const long out = (magnitude - zone) * range / (range - zone);
  return int(v < 0 ? -out : out);
}

TDXInput::TDXInput(InputSource& source) : KeyboardAssigns(DefaultKeyboardAssigns()), source_(source) {}

void TDXInput::Update() {
  // Cleared first, so leaving early for a background window reports nothing held.
  states_.fill(false);
  if (!source_.Foreground()) return;
  for (int s = 0; s < kInputStateCount; ++s)
    for (int k = 0; k < 3; ++k) {
      // State s owns slots 3s to 3s + 2: isLeft, 2, reads slots 6 to 8.
      const uint32_t vk = KeyboardAssigns[std::size_t(s * 3 + k)];
      if (vk != 0 && source_.KeyDown(vk)) states_[std::size_t(s)] = true;
    }
  const JoystickReading joy = source_.Joystick();
  if (!joy.Attached) return;
  const int x = JoystickAxis(joy.X, JoystickRange, JoystickDeadZone);
  const int y = JoystickAxis(joy.Y, JoystickRange, JoystickDeadZone);
  if (x < 0) states_[isLeft] = true;
  if (x > 0) states_[isRight] = true;
  if (y < 0) states_[isUp] = true;
  if (y > 0) states_[isDown] = true;
  // Bit 0 sets isButton1 at index 4, and bit 31 sets isButton32 at index 35, the last.
  for (int n = 1; n <= 32; ++n)
    if (joy.Buttons & (1u << (n - 1))) states_[std::size_t(isButton1 + n - 1)] = true;
}

std::array<uint32_t, 3 * kInputStateCount> DefaultKeyboardAssigns() {
  std::array<uint32_t, 3 * kInputStateCount> a{};
  auto put = [&](TDXInputState s, int place, uint32_t vk) { a[std::size_t(s * 3 + place)] = vk; };
  put(isUp, 1, 0x26);
  put(isDown, 1, 0x28);
  put(isLeft, 1, 0x25);
  put(isRight, 1, 0x27);
  put(isButton1, 0, 0x44);   // D
  put(isButton2, 0, 0x41);   // A
  put(isButton3, 0, 0x57);   // W
  put(isButton4, 0, 0x53);   // S
  put(isButton5, 0, 0x0D);   // Enter
  put(isButton6, 0, 0x20);   // Space
  put(isButton9, 0, 0x71);   // F2
  put(isButton10, 0, 0x1B);  // Escape
  return a;
}

}  // namespace brastelon
