/*
 * Turns the left button's presses and releases into clicks: Press remembers the last press and
 * arms the next Release, which gives the click and disarms, so one press makes at most one click.
 */
#include "platform/input/click_rule.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace brastelon {

uint32_t DoubleClickMs(const char* setting) {
  if (!setting || !*setting) return kDefaultDoubleClickMs;
  char* end = nullptr;
  const unsigned long ms = std::strtoul(setting, &end, 10);
  // strtoul itself would take leading spaces and a sign, so "-1" is refused here by its first
  // character.
  if (*end != '\0' || *setting < '0' || *setting > '9') return kDefaultDoubleClickMs;
  return ms > UINT32_MAX ? UINT32_MAX : uint32_t(ms);
}

void ClickRule::Press(Button button, uint32_t timeMs, double x, double y, bool onPicture) {
  if (button != Left) {
    hasFirst_ = false;
    return;
  }
  // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  const bool second = hasFirst_ && timeMs - first_.TimeMs <= DoubleClickMs &&
                      std::fabs(x - first_.X) <= kDoubleClickReach && std::fabs(y - first_.Y) <= kDoubleClickReach;
  if (second) {
    hasFirst_ = false;  // the double click is made: the next press starts afresh
    armed_ = false;
    return;
  }
  hasFirst_ = true;
  first_ = {timeMs, x, y};
  armed_ = onPicture;
}

bool ClickRule::Release(Button button, bool onPicture) {
  if (button != Left) return false;
  const bool click = armed_ && onPicture;
  armed_ = false;
  return click;
}

void ClickRule::Forget() {
  hasFirst_ = false;
  armed_ = false;
}

}  // namespace brastelon
