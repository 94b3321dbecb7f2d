#pragma once
#include <SDL.h>

#include "platform/drawing/picture_scaler.h"

namespace brastelon {

// The scaler's view of an SDL pixel format: each 5-6-5 channel level as SDL's
// own conversion writes it in that format, so the scaled picture has the
// colours SDL would give it. Only 2 and 4 bytes a pixel can be drawn into;
// false for other formats.
bool TargetFormatFor(const SDL_PixelFormat* format, TargetFormat& out);

}  // namespace brastelon
