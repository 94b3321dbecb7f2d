#pragma once
// The screen's own size changing under the game (xrandr, a monitor plugged in
// or out): on X11 the root window is resized, which SDL does not report; its
// ConfigureNotify comes through as a window-system event once watched for.
#include <SDL.h>

namespace brastelon {

// Starts watching the size of the window's screen; false where it is no X11 window.
bool WatchScreenSize(SDL_Window* window);

// Whether the event tells the screen's new size, and that size.
bool ScreenSizeOf(const SDL_Event& e, int& width, int& height);

}  // namespace brastelon
