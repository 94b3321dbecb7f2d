#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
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
// Three buffers take turns; one the compositor has not released is never
// drawn into (ChooseBuffer). A buffer taken again first gets the parts it
// missed while the others were shown, copied from the last one shown, so the
// caller only draws what changed since that one. A commit waits until the
// compositor has taken the one before (its frame callback): commits go at the
// compositor's own pace. A frame with nothing changed is not committed at all.
// Where the compositor offers the presentation-time protocol, one commit in 16
// asks when it went up and at what refresh (wp_presentation_feedback).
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
  // changes. False when they cannot be made, Why() then saying why.
  bool Fit(int width, int height, int scale);
  const std::string& Why() const { return why_; }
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
  // Only the window's own surface, for what its decorations changed (a window
  // whose picture is still).
  void CommitDecorations();
  // Takes what the compositor has sent meanwhile (read from the display by SDL), without waiting.
  void Poll();
  // The last of the game's frames that the compositor says went up since
  // asked (on the monotonic clock, in seconds) and its refresh in seconds (0:
  // not stated); false when none did.
  bool Presented(double& when, double& refresh);
  // The connection to the compositor failed (it ended, or refused a request).
  bool Failed() const;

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
  std::string why_;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  std::unique_ptr<Buffer> under_;  // the window's own surface's
  Buffer* taken_ = nullptr;
  Buffer* front_ = nullptr;  // the last one shown
  TargetFormat format_;
  int width_ = 0, height_ = 0, scale_ = 1;
};

// The buffer to draw the next frame into, of these: one the compositor does
// not hold and not the one shown last, of those the one that missed the
// fewest pixels (the fewest to copy); -1 when none may be drawn into.
struct BufferState {
  bool Held = false;      // the compositor has not released it
  bool Front = false;     // the one shown last
  int64_t Missed = 0;     // pixels changed on the others since it was drawn
};
int ChooseBuffer(const std::vector<BufferState>& buffers);

// What runs when the connection to the Wayland display fails (the compositor
// ended): it may not touch the display; the program ends with status 1 after it.
void WhenWaylandDisplayFails(void (*failed)());
// Runs that, then ends the program with status 1.
[[noreturn]] void WaylandDisplayFailed();

}  // namespace brastelon
