/*
 * Turns a fractional picture point into a whole pixel, and tells whether it lies inside the
 * picture.
 */
#include "platform/input/picture_pointer.h"

#include <algorithm>
#include <cmath>

namespace brastelon {

TPoint PicturePixel(double x, double y, DisplayMode picture) {
  auto clamp = [](double v, int size) {
    // std::clamp needs its bounds in order, so size 0 keeps an upper bound of 0. At width 640,
    // 640.2 gives 639.
    return int32_t(std::clamp(std::floor(v), 0.0, double(std::max(size - 1, 0))));
  };
  return {clamp(x, picture.Width), clamp(y, picture.Height)};
}

bool OnPicture(double x, double y, DisplayMode picture) {
  return x >= 0 && y >= 0 && x < picture.Width && y < picture.Height;
}

}  // namespace brastelon
