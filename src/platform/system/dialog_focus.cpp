#include "platform/system/dialog_focus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>

#include <cstring>

#include "platform/video/x11_window.h"

namespace brastelon {

namespace {

// Whether the window's name in this property is the text, in the property's bytes whatever their
// type (SDL gives both names as UTF-8, which XFetchName does not read).
bool NameIs(Display* d, Window w, const char* property, const std::string& text) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool same = XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, long(text.size() / 4 + 2), False,
                                       AnyPropertyType, &actual, &format, &count, &after, &data) == Success &&
                    data && format == 8 && after == 0 && std::string(reinterpret_cast<const char*>(data), count) == text;
  if (data) XFree(data);
  return same;
}

// Whether the window is a dialog of this title: its type says so (_NET_WM_WINDOW_TYPE_DIALOG, as
// SDL's dialog sets it) and its name is the title.
bool IsDialog(Display* d, Window w, const std::string& title) {
  const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  const Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool isDialog = false;
  if (XGetWindowProperty(d, w, type, 0, 8, False, XA_ATOM, &actual, &format, &count, &after, &data) == Success && data &&
      actual == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);  // Xlib hands 32-bit items as longs
    for (unsigned long i = 0; i < count; ++i) isDialog = isDialog || atoms[i] == dialog;
  }
  if (data) XFree(data);
  return isDialog && (NameIs(d, w, "_NET_WM_NAME", title) || NameIs(d, w, "WM_NAME", title));
}

// Gives the focus to the shown dialog of this title, if there is one. The server is held
// meanwhile, so that no window looked at goes away between the questions (which would be an
// error of this connection, and Xlib's default answer to one ends the program).
bool FocusDialog(Display* d, const std::string& title) {
  XGrabServer(d);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  bool focused = false;
  if (XQueryTree(d, XDefaultRootWindow(d), &root, &parent, &children, &count) != 0) {
    for (unsigned int i = count; i-- > 0 && !focused;) {  // the top of the stack first
      XWindowAttributes a;
      if (XGetWindowAttributes(d, children[i], &a) == 0 || a.map_state != IsViewable || a.override_redirect) continue;
      if (!IsDialog(d, children[i], title)) continue;
      XSetInputFocus(d, children[i], RevertToPointerRoot, CurrentTime);
      focused = true;
    }
  }
  if (children) XFree(children);
  XUngrabServer(d);
  XSync(d, False);
  return focused;
}

}  // namespace

DialogFocus::DialogFocus(const std::string& title) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  if (X11WindowManagerRunning(d)) {  // it gives the dialog the focus itself
    XCloseDisplay(d);
    return;
  }
  // Every window mapped on the screen from now on is told (MapNotify), and looked at.
  XSelectInput(d, XDefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  // The watcher takes no signals: a close request during the dialog is the showing thread's to
  // answer (it ends the dialog's process, its own child).
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  watcher_ = std::thread([this, d, title] {
    bool look = true;  // the dialog may be up before the first event
    while (!stop_.load()) {
      if (look && FocusDialog(d, title)) break;
      look = false;
      pollfd fd{ConnectionNumber(d), POLLIN, 0};
      if (XPending(d) == 0) ::poll(&fd, 1, 100);  // woken by the server, or to see whether to stop
      while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        look = look || e.type == MapNotify;
      }
    }
    XCloseDisplay(d);
  });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

DialogFocus::~DialogFocus() {
  stop_.store(true);
  if (watcher_.joinable()) watcher_.join();
}

}  // namespace brastelon
