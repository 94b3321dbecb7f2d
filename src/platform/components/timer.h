#pragma once
#include <cstdint>
#include <functional>

namespace brastelon {

// The frame timer, driven by the idle time of the message loop: at an idle
// pass it fires once when at least Interval milliseconds have passed since the
// previous firing (missed intervals are not made up). While ActiveOnly holds
// and the application is not in front it does not fire, and on return the
// reference time is taken afresh.
class TDXTimer {
 public:
  int Interval = 33;
  bool Enabled = true;
  bool ActiveOnly = true;
  std::function<void(int lagCount)> OnTimer;

  // The reference time starts when the timer is loaded.
  void Start(uint32_t nowMs);
  // One idle pass of the message loop.
  void Idle(uint32_t nowMs, bool active);
  // How long the loop may wait for messages before the next idle pass is due:
  // 0 to poll, -1 to wait for a message alone.
  int WaitMs(uint32_t nowMs, bool active) const;

 private:
  int EffectiveInterval() const { return Interval < 0 ? 0 : Interval; }
  uint32_t reference_ = 0;
  bool fresh_ = true;  // take a new reference at the next active pass
};

}  // namespace brastelon
