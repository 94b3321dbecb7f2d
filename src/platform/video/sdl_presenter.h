#pragma once
#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/components/display.h"
#include "platform/drawing/picture_scaler.h"
#include "platform/video/retrace_pacer.h"
#include "platform/drawing/shown_picture.h"
#include "platform/video/wayland_surface.h"
#include "platform/video/x11_put.h"

namespace brastelon {

// The presenter behind the game's display: the SDL window, made at the first
// look at the modes, one frame per retrace. Only what changed since the last
// shown picture goes to the screen (all of it again after an expose, the
// focus coming back or a change of size): scaled straight into the window's
// framebuffer or into the game's own buffers on a Wayland surface, or, where
// SDL's renderer draws (a graphics card), uploaded into the picture's texture
// by rectangle before the renderer scales the texture to the screen.
class SdlPresenter final : public Presenter {
 public:
  SdlPresenter() = default;
  ~SdlPresenter() override;
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  void Acquire() override;
  std::vector<DisplayMode> Modes(DisplayMode requested) override;
  void SetMode(DisplayMode mode) override;
  void Present(const Surface& picture) override;
  void Release() override;
  bool Active() override;
  bool LostSinceAsked() override;
  TPoint CursorPos() override;
  void SetCursorVisible(bool visible) override;

  // Before the window is made: the game starts in a window of its own instead of on the whole screen.
  void PlayInAWindow() { inAWindow_ = true; }
  // From the whole screen to a window of its own or back (Alt+Enter, F11): the window keeps the
  // place and size it was last given, the first at the largest whole multiple of the picture
  // within 80 % of the screen.
  void SwitchWindow();
  bool InAWindow() const { return inAWindow_; }

  // The window losing the screen or being shown again or resized, the renderer losing its
  // pictures, the keys that switch between the whole screen and a window, and the screen
  // changing its size.
  void HandleEvent(const SDL_Event& e);
  // The full-screen window made to cover a screen of this size, at 0,0, and the
  // picture scaled to it anew (the screen's own size changed); a window of its own keeps its size,
  // moved back onto the screen when the change left it mostly off it.
  void FitToScreen(int width, int height);

  // Whether the message loop sleeps a wait until the next frame on the clock, not on the
  // window system's events: on Wayland, whose compositor answers every frame.
  bool WaitsOnTheClock() const { return wayland_ != nullptr; }

  // When the next frame should start, on the monotonic clock: late enough to
  // read the input just before its retrace, with the margin its cost needs.
  double FrameDue();

  // Where a point of a window lies in the picture, in picture pixels
  // (fractional, beyond the picture's edges in the bars beside it), and
  // whether it lies on the picture; none for a point of another window.
  struct PicturePoint {
    double X = 0, Y = 0;
    bool OnPicture = false;
  };
  std::optional<PicturePoint> PointOnPicture(Uint32 windowID, int x, int y);

 private:
  bool MakeWindow();
  // The picture fitted again to the window's size of now, the whole of it shown again: after a
  // change of the window's size.
  void Refit();
  // Moves the system pointer onto this picture pixel, while it is over the window.
  void MovePointerTo(TPoint pixel);
  // Tells SDL where a pointer that stayed still lies in the window that moved or changed size.
  void PointerStayed();
  void PresentIntoFramebuffer(const Surface& picture, bool paced);
  void PresentOnWayland(const Surface& picture, bool paced);
  void DrawWithRendererInstead(const std::string& why);
  // The parts of the picture changed since the last one shown, their window
  // rectangles into rects_.
  const std::vector<TRect>& FindChanges(const Surface& picture);
  // Scales those parts into pixels the scaler is set for (the bars too when
  // the whole picture goes).
  void ScaleChanges(const Surface& picture, const std::vector<TRect>& changes, uint8_t* pixels, int pitch);
  void PresentWithRenderer(const Surface& picture, bool paced);
  void Upload(const Surface& picture, const TRect& rect);
  void ShowAgain();
  void DrawTexture();
  // Where the picture lies in the window, and a window point in picture pixels and back.
  Letterbox Box();
  void WindowToLogical(int windowX, int windowY, float& pictureX, float& pictureY);
  void LogicalToWindow(float pictureX, float pictureY, int& windowX, int& windowY);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // null: the picture goes into the window's framebuffer
  SDL_Texture* texture_ = nullptr;
  bool madeWindow_ = false;
  bool inAWindow_ = false;
  DisplayMode requested_{640, 480};  // the first picture size asked for
  SDL_Rect windowPlace_{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), 0, 0};  // 0 wide: not yet given
  bool clearing_ = false;  // the next picture is the display's clear to black: no flip, not paced
  DisplayMode mode_{};
  bool lost_ = false;
  ShownPicture shown_;
  PictureScaler scaler_;
  std::unique_ptr<WaylandSurface> wayland_;  // the game's buffers on the window's Wayland surface
  SDL_Surface* scaledFor_ = nullptr;  // the framebuffer the scaler was set for
  int scaledW_ = 0, scaledH_ = 0;     // the size it was set for (0: not set)
  double pixelsPerPoint_ = 1;         // window pixels per unit of the window's size (a scaled Wayland output)
  std::vector<SDL_Rect> rects_;
  std::vector<TRect> damage_;
  X11Puts x11Puts_;
  double decorated_ = 0;              // when a still window's own surface was last committed
  MonotonicClock clock_;
  RetracePacer pacer_{clock_};
};

}  // namespace brastelon
