#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/types.h"
#include "platform/drawing/picture_scaler.h"

namespace brastelon {

// The game's own shared-memory buffers on the Wayland surface of an SDL
// window (on a subsurface of it, which SDL leaves alone), so that only the
// changed parts reach the compositor (as the buffer's damage) and nothing is
// drawn through OpenGL. Everything goes through an event queue of its own:
// SDL's queue and listeners are left as they are.
//
// Two or three buffers take turns; one the compositor has not released is
// never drawn into. A buffer taken again first gets the parts it missed while
// the others were shown, copied from the last one shown, so the caller only
// draws what changed since that one. A commit waits until the compositor has
// shown the one before (its frame callback): commits go at the compositor's
// own pace, as presents that wait for the retrace.
class WaylandSurface {
 public:
  // None when the window is not on Wayland, or (after one line on standard
  // error) when its surface cannot take the game's buffers.
  static std::unique_ptr<WaylandSurface> For(SDL_Window* window);
  ~WaylandSurface();
  WaylandSurface(const WaylandSurface&) = delete;
  WaylandSurface& operator=(const WaylandSurface&) = delete;

  // The buffers' pixels, in the scaler's terms.
  const TargetFormat& Format() const { return format_; }

  // Buffers of the window's size in pixels (its size in the window system's
  // units times `scale`, the surface's buffer scale); made again when that
  // changes. False when they cannot be made.
  bool Fit(int width, int height, int scale);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // A buffer to draw into, holding the last shown picture (except within
  // `drawnAnew`, which the caller is about to draw), with its pitch in bytes;
  // null when the compositor has released none within a second.
  uint8_t* Take(int& pitch, const std::vector<TRect>& drawnAnew);
  // Shows the taken buffer, these of its rectangles changed. Waits for the
  // last commit's frame first (at most a tenth of a second: a surface out
  // of sight gets no frames). Without changes nothing is attached, the
  // commit only asks for the next frame. A window that may have decorations
  // (not on the whole screen) gets its own surface committed too, so that
  // what they changed shows and takes effect.
  void Commit(const std::vector<TRect>& changed, bool decorated);

  struct Connection;  // the display, the queue, the globals and the surfaces

 private:
  struct Buffer;
  WaylandSurface();
  bool Connect(SDL_Window* window);
  // Dispatches this queue's events, reading the display for at most `seconds`
  // while `done` is false. False on a timeout or a display error.
  template <class Done>
  bool WaitFor(Done done, double seconds);
  void Drop();

  std::unique_ptr<Connection> c_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  std::unique_ptr<Buffer> under_;  // the window's own surface's
  Buffer* taken_ = nullptr;
  Buffer* front_ = nullptr;  // the last one shown
  TargetFormat format_;
  int width_ = 0, height_ = 0, scale_ = 1;
};

}  // namespace brastelon
