#pragma once

namespace brastelon {

// Keeps presentation to one frame per retrace. Where the presenter's own vsync
// blocks, it follows that; where a present returns at once (no vsync, the dummy
// driver), it waits for an emulated retrace at the display's refresh rate.
class RetracePacer {
 public:
  // The display's refresh rate; 0 or less counts as 60 Hz.
  void SetRefresh(int hz);
  // Around each present of a picture.
  void BeforePresent();
  void AfterPresent();

 private:
  static double Now();
  double period_ = 1.0 / 60;
  double start_ = 0;
  double next_ = 0;
};

}  // namespace brastelon
