#pragma once
// The X11 side of an SDL window: the few Xlib calls SDL does not make itself, all of the
// window's here (the puts have their own, x11_put.*). Xlib is linked and called directly.
#include <SDL.h>
#include <SDL_syswm.h>

namespace brastelon {

#if defined(SDL_VIDEO_DRIVER_X11)
// The window's display and X window; false where it is not an X11 window.
bool X11Of(SDL_Window* window, Display*& display, Window& xwindow);

// Whether the X server has the extension of this name.
bool X11HasExtension(Display* display, const char* name);

// An EWMH window manager: the root names its check window, and that window names itself.
bool X11WindowManagerRunning(Display* display);

// The root window's size of now, asked of the server: the whole screen as it is after a change
// of its size (xrandr), which SDL's display bounds do not follow.
bool X11ScreenSize(Display* display, int& width, int& height);

// Full screen, asked for by the window's state before the window is mapped.
void X11AskFullScreen(Display* display, Window window);

// Full screen set or cleared on a mapped window: asked of the window manager through the root.
void X11SwitchFullScreen(Display* display, Window window, bool fullScreen);
#endif

// The screen's own size changing under the game (xrandr, a monitor plugged in
// or out): on X11 the root window is resized, which SDL does not report; its
// ConfigureNotify comes through as a window-system event once watched for.
// WatchScreenSize starts that for the window's screen (false where it is no
// X11 window); ScreenSizeOf says whether an event tells the screen's new size.
bool WatchScreenSize(SDL_Window* window);
bool ScreenSizeOf(const SDL_Event& e, int& width, int& height);

}  // namespace brastelon
