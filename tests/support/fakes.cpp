/*
 * Keeps the tests off real devices and plays the screen, copying only the rectangles found
 * changed.
 */
#include "support/fakes.h"

#include "platform/base/errors.h"

#include <algorithm>
#include <cstdlib>

namespace brastelon::testing {

namespace {
// The tests need no display and no sound card.
const bool kHeadless = [] {
  // Runs before main; the 0 keeps a driver already chosen in the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();
}  // namespace

void FakeScreen::Acquire() {
  if (FailAcquire) throw PlatformError("DirectDraw cannot be initialized");
}

void FakeScreen::Present(const Surface& picture) {
  ++Presents;
  if (OnPresent) OnPresent(picture);
  const std::size_t w = std::size_t(picture.Width());
  LastShown.resize(w * std::size_t(picture.Height()));
  // Pixels outside these rectangles keep what an earlier picture left there.
  for (const TRect& r : sent_.Show(picture))
    for (int y = r.Top; y < r.Bottom; ++y)
      std::copy(picture.Row(y) + r.Left, picture.Row(y) + r.Right, LastShown.begin() + std::ptrdiff_t(w * std::size_t(y)) + r.Left);
}

}  // namespace brastelon::testing
