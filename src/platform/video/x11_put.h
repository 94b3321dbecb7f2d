#pragma once
#include <SDL.h>

#include <cstddef>
#include <memory>

namespace brastelon {

// Small changes of an X11 window's framebuffer sent to the X server inside the
// requests themselves. SDL's own update puts the shared framebuffer and then
// waits for the server to finish reading it, which costs the game a sleep and
// a wake at every frame; pixels sent in the request leave nothing to wait for,
// and for a few small changed rectangles (a match's ball and paddles, a menu's
// band following the pointer) sending them costs less than that wait. Larger
// changes (the whole picture, a menu's moving portrait) still go SDL's way.
class X11Puts {
 public:
  // At most this many bytes of pixels a frame go in the requests: sending a
  // byte this way costs about a nanosecond, so this much costs about what the
  // wait it saves does (most of a match's frames on screens from 800x600 to
  // 3840x2160 are under it; a menu's moving portrait is over it).
  static constexpr std::size_t kMostBytes = 64 * 1024;

  X11Puts();
  ~X11Puts();
  X11Puts(const X11Puts&) = delete;
  X11Puts& operator=(const X11Puts&) = delete;

  // Sends these rectangles of the window's framebuffer, without waiting for the
  // server. False when they are not sent: not an X11 window, a framebuffer the
  // server's image of the window cannot describe, or more than kMostBytes.
  bool Put(SDL_Window* window, SDL_Surface* framebuffer, const SDL_Rect* rects, int count);
  // Lets go of the window: before it or its framebuffer goes.
  void Detach();

 private:
  struct X11;
  std::unique_ptr<X11> x11_;
};

}  // namespace brastelon
