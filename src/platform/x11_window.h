#pragma once
// The X11 side of an SDL window, for the few Xlib calls SDL does not make itself.
#include <SDL.h>
#include <SDL_syswm.h>

namespace brastelon {

#if defined(SDL_VIDEO_DRIVER_X11)
// The window's display and X window; false where it is not an X11 window.
bool X11Of(SDL_Window* window, Display*& display, Window& xwindow);
#endif

}  // namespace brastelon
