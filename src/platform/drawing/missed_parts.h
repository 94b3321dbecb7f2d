#pragma once
#include <cstdint>
#include <vector>

#include "platform/base/types.h"

namespace brastelon {

// Brings a buffer that was not shown for a while up to date with the one
// shown last: the pixels of `missed` (rectangles that may overlap) copied
// from `from` into `to`, both of one size and pitch, except where a rectangle
// of `drawnAnew` lies, which the frame about to be drawn covers anyway. Each
// pixel is copied at most once.
void CopyMissedParts(uint8_t* to, const uint8_t* from, int pitchBytes, int bytesPerPixel,
                     const std::vector<TRect>& missed, const std::vector<TRect>& drawnAnew);

}  // namespace brastelon
