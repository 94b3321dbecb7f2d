/*
 * Bridges an SDL window to raw Xlib calls. X11Of supplies the display and window that the other
 * calls take, so it comes first and its false result rules them out. Screen size can be asked for
 * directly through X11ScreenSize or followed through events: WatchScreenSize must succeed before
 * ScreenSizeOf can recognise a root resize in the SDL event queue. Without SDL's X11 driver only
 * those last two exist, and both return false.
 */
#include "platform/video/x11_window.h"

#include <cstring>

namespace brastelon {

#if defined(SDL_VIDEO_DRIVER_X11)
bool X11Of(SDL_Window* window, Display*& display, Window& xwindow) {
  SDL_SysWMinfo info;
  // SDL checks this version before filling the struct, so it must be set before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return true;
}

bool X11HasExtension(Display* display, const char* name) {
  int opcode = 0, event = 0, error = 0;
  return XQueryExtension(display, name, &opcode, &event, &error) != 0;
}

namespace {

Window WindowProperty(Display* d, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window value = 0;
  // Xlib hands back format 32 items as C longs, so one item fills a Window even where long is 64
  // bits. A missing property or one of another type leaves 0.
  if (XGetWindowProperty(d, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data && type == XA_WINDOW && format == 32 && count == 1)
    std::memcpy(&value, data, sizeof(value));
  if (data) XFree(data);
  return value;
}

}  // namespace

bool X11WindowManagerRunning(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  // Xlib's default handler ends the process on a BadWindow error, which a destroyed check window
  // would raise.
  auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // a stale check window is no error
  const Window named = WindowProperty(display, XDefaultRootWindow(display), check);
  const bool running = named != 0 && WindowProperty(display, named, check) == named;
  // Pending errors must arrive while the quiet handler is still installed.
  XSync(display, False);
  XSetErrorHandler(previous);
  return running;
}

bool X11ScreenSize(Display* display, int& width, int& height) {
  XWindowAttributes root;
  if (!XGetWindowAttributes(display, XDefaultRootWindow(display), &root)) return false;
  width = root.width;
  height = root.height;
  return width > 0 && height > 0;
}

void X11AskFullScreen(Display* display, Window window) {
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  // Replacing the property drops any other state already listed in it.
  XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&full), 1);
}

void X11SwitchFullScreen(Display* display, Window window, bool fullScreen) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = fullScreen ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
  e.xclient.data.l[1] = long(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
  e.xclient.data.l[3] = 1;  // asked by an application
  // The window manager selects these masks on the root, so the message reaches it there.
  XSendEvent(display, XDefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(display);
}

bool WatchScreenSize(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return false;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, root, &attributes)) return false;
  // XSelectInput replaces this client's whole mask on the root, hence the OR.
  XSelectInput(display, root, attributes.your_event_mask | StructureNotifyMask);  // what SDL asked for, kept
  // SDL leaves these events disabled by default.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return true;
}

bool ScreenSizeOf(const SDL_Event& e, int& width, int& height) {
  if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  // Other windows send ConfigureNotify too; only the root's carries the screen size.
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
