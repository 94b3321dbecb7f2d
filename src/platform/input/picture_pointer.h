#pragma once
#include "platform/components/display.h"
#include "platform/base/types.h"

namespace brastelon {

// The pointer over the picture, which is scaled to the screen with its
// aspect kept: a point given in picture pixels, fractional, as the window's
// point maps into the picture (beyond its edges in the bars beside it).

// The picture pixel under the point, clamped to the picture: beside the
// picture the pointer counts as standing at its edge.
TPoint PicturePixel(double x, double y, DisplayMode picture);

// Whether the point lies on the picture, not in a bar beside it.
bool OnPicture(double x, double y, DisplayMode picture);

}  // namespace brastelon
