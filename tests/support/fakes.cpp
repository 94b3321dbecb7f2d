#include "support/fakes.h"

#include "platform/errors.h"

namespace brastelon::testing {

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
