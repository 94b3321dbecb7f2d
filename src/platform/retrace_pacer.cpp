#include "platform/retrace_pacer.h"

#include <SDL.h>

#include <cmath>

namespace brastelon {

void RetracePacer::SetRefresh(int hz) { period_ = 1.0 / (hz > 0 ? hz : 60); }

void RetracePacer::BeforePresent() { start_ = Now(); }

void RetracePacer::AfterPresent() {
  const double now = Now();
  if (now - start_ > period_ * 0.25) {  // the present waited for a real retrace
    next_ = now + period_;
    return;
  }
  if (next_ < now - period_) next_ = now;  // fell behind: start afresh, do not catch up
  if (next_ > now) SDL_Delay(Uint32(std::ceil((next_ - now) * 1000.0)));
  next_ += period_;
}

double RetracePacer::Now() { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }

}  // namespace brastelon
