/*
 * Decides from the caller's millisecond clock whether a frame is due and how long the loop may
 * sleep.
 */
#include "platform/components/timer.h"

namespace brastelon {

void TDXTimer::Start(uint32_t nowMs) {
  reference_ = nowMs;
  fresh_ = false;
}

void TDXTimer::Idle(uint32_t nowMs, bool active) {
  if (!Enabled) return;
  if (ActiveOnly && !active) {
    fresh_ = true;
    return;
  }
  if (fresh_) Start(nowMs);
  // Unsigned subtraction survives clock wraparound: from 0xFFFFFFF0 to 0x10 is 32 ms.
  const uint32_t elapsed = nowMs - reference_;
  const uint32_t interval = uint32_t(EffectiveInterval());
  if (elapsed < interval) return;
  // At interval 33, 100 ms gives one call with lag 3, and the spare millisecond is dropped.
  const uint32_t lag = interval > 0 ? elapsed / interval : 1;
  reference_ = nowMs;
  if (OnTimer) OnTimer(lag > 0 ? int(lag) : 1);
}

int TDXTimer::WaitMs(uint32_t nowMs, bool active) const {
  if (!Enabled || (ActiveOnly && !active)) return -1;
  if (fresh_) return EffectiveInterval();
  const uint32_t elapsed = nowMs - reference_;
  const uint32_t interval = uint32_t(EffectiveInterval());
  return elapsed >= interval ? 0 : int(interval - elapsed);
}

}  // namespace brastelon
