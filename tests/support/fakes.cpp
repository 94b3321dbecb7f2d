#include "support/fakes.h"

#include "platform/errors.h"

#include <cstdlib>

namespace brastelon::testing {

namespace {
// The tests need no display and no sound card.
const bool kHeadless = [] {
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
  LastShown.assign(std::size_t(picture.Width()) * std::size_t(picture.Height()), 0);
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      LastShown[std::size_t(y) * std::size_t(picture.Width()) + std::size_t(x)] = picture.Pixel(x, y);
}

}  // namespace brastelon::testing
