/*
 * Adds structure events to those already selected on the root window, then picks the root's
 * ConfigureNotify out of SDL's raw window-system events. ScreenSizeOf relies on WatchScreenSize
 * having switched those events on; built without X11, both only answer false.
 */
#include "platform/x11_screen.h"

#include "platform/x11_window.h"

namespace brastelon {

#if defined(SDL_VIDEO_DRIVER_X11)

bool WatchScreenSize(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return false;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, root, &attributes)) return false;
  // XSelectInput replaces this client's whole mask for the window, hence the old bits.
  XSelectInput(display, root, attributes.your_event_mask | StructureNotifyMask);  // what SDL asked for, kept
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return true;
}

bool ScreenSizeOf(const SDL_Event& e, int& width, int& height) {
  if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  // Other windows' ConfigureNotify would give a window's size.
  if (x.type != ConfigureNotify || x.xconfigure.window != DefaultRootWindow(x.xconfigure.display)) return false;
  width = x.xconfigure.width;
  height = x.xconfigure.height;
  return true;
}

#else

bool WatchScreenSize(SDL_Window*) { return false; }
bool ScreenSizeOf(const SDL_Event&, int&, int&) { return false; }

#endif

}  // namespace brastelon
