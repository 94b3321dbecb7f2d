#include "platform/system/event_loop.h"

#include <SDL.h>

#include <deque>

#include "platform/input/click_rule.h"
#include "platform/system/close_requests.h"
#include "platform/input/sdl_input.h"
#include "platform/video/retrace_pacer.h"
#include "platform/video/sdl_presenter.h"
#include "platform/video/sdl_video.h"

namespace brastelon {

struct SdlPlatform::Impl {
  SdlPresenter presenter;
  SdlInput input{presenter, [this] { StartEvents(); }};

  // SDL's events, started as the form loads and its input opens its devices: after the frame
  // timer's first interval has begun, which the start of the video and FormCreate then fill.
  // SIGTERM and SIGINT become close requests here, and SIGHUP with them.
  void StartEvents() {
    SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER);
    TreatHangupAsCloseRequest();
    SDL_AddEventWatch(&Impl::Watch, this);  // before any renderer adds its own
  }
  ClickRule clicks;

  // Where in the window each press and release of a mouse button came. The
  // renderer rewrites a button event's point into whole picture pixels,
  // cut towards zero, so a point just beside the picture's left or top edge
  // reads as the picture's first pixel; this watch, added before the
  // renderer's, keeps the window's own point for the presenter to map.
  std::deque<SDL_MouseButtonEvent> windowPoints;  // as they came, before the renderer's rewrite
  static int Watch(void* self, SDL_Event* e) {
    if (e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) {
      auto& points = static_cast<Impl*>(self)->windowPoints;
      points.push_back(e->button);
      if (points.size() > 64) points.pop_front();  // events nobody took
    }
    return 1;
  }
  // The window's point of a button event taken from the queue.
  SDL_Point WindowPointOf(const SDL_MouseButtonEvent& e) {
    while (!windowPoints.empty()) {
      const SDL_MouseButtonEvent seen = windowPoints.front();
      windowPoints.pop_front();
      if (seen.type == e.type && seen.timestamp == e.timestamp && seen.windowID == e.windowID &&
          seen.button == e.button)
        return {seen.x, seen.y};
    }
    SDL_Point now;  // not seen coming: where the pointer is now
    SDL_GetMouseState(&now.x, &now.y);
    return now;
  }

  // Whether a mouse button's press or release makes a click on the picture.
  bool Click(const SDL_MouseButtonEvent& e) {
    const SDL_Point point = WindowPointOf(e);
    const auto at = presenter.PointOnPicture(e.windowID, point.x, point.y);
    if (!at) {
      clicks.Forget();
      return false;
    }
    const auto button = e.button == SDL_BUTTON_LEFT ? ClickRule::Left : ClickRule::Other;
    if (e.type == SDL_MOUSEBUTTONUP) return clicks.Release(button, at->OnPicture);
    // SDL's own count of clicks reaches much further than a double click may.
    clicks.DoubleClickMs = DoubleClickMs(SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME));
    clicks.Press(button, e.timestamp, at->X, at->Y, at->OnPicture);
    return false;
  }
};

SdlPlatform::SdlPlatform() {
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // On Wayland a warp of the pointer, which SDL itself makes when the window
  // goes to the whole screen or back, would lock the hidden pointer in the
  // window and give only its moves: clicks landed in the window's corner.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_EMULATE_MOUSE_WARP, "0");
  impl_ = std::make_unique<Impl>();  // SDL's events start with the form's loading (Impl::StartEvents)
}

SdlPlatform::~SdlPlatform() {
  SDL_DelEventWatch(&Impl::Watch, impl_.get());
  impl_.reset();
  SDL_Quit();
}

Presenter& SdlPlatform::GetPresenter() { return impl_->presenter; }
InputSource& SdlPlatform::GetInput() { return impl_->input; }
uint32_t SdlPlatform::Milliseconds() { return SDL_GetTicks(); }
int SdlPlatform::DesktopBitsPerPixel() { return brastelon::DesktopBitsPerPixel(); }
void SdlPlatform::PlayInAWindow() { impl_->presenter.PlayInAWindow(); }

// Every event goes to the presenter and to the input first; a close request
// and a click on the picture (ClickRule) then go to the game.
void SdlPlatform::RunMessageLoop(MessageLoopHandlers& handlers) {
  auto handle = [&](const SDL_Event& e) {
    try {
      impl_->presenter.HandleEvent(e);
      impl_->input.HandleEvent(e);
      if (e.type == SDL_QUIT) {
        if (handlers.CloseRequest) handlers.CloseRequest();
      } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
        if (impl_->Click(e.button) && handlers.Click) handlers.Click();
      }
    } catch (const std::exception& error) {
      if (!handlers.Failed) throw;
      handlers.Failed(error);
    }
  };
  auto handleWaiting = [&](int got, SDL_Event& e) {
    if (!got) return;
    handle(e);
    while (!handlers.Terminated() && SDL_PollEvent(&e)) handle(e);
  };
  // A frame due now first waits for its retrace (on the clock: SDL waits in
  // whole milliseconds), then what came meanwhile is handled, so that the
  // frame reads the input as late as its retrace allows.
  MonotonicClock clock;
  auto waitForFrame = [&] {
    clock.SleepUntil(impl_->presenter.FrameDue());
    SDL_Event e;
    handleWaiting(SDL_PollEvent(&e), e);
  };
  constexpr int kWaitOnTheClockMs = 50;  // at most a frame of the menu's or a match's
  int wait = 0;
  while (!handlers.Terminated()) {
    SDL_Event e;
    int got = 0;
    if (wait < 0)
      got = SDL_WaitEvent(&e);
    else if (wait == 0)
      got = SDL_PollEvent(&e);
    else if (wait <= kWaitOnTheClockMs && impl_->presenter.WaitsOnTheClock()) {
      // On Wayland the compositor's replies to each frame (the frame taken, a buffer let go)
      // would wake the loop twice more a frame: a wait until the next frame is slept on the
      // clock, and what came meanwhile is handled at its end, where the frame reads it anyway.
      clock.SleepUntil(clock.Now() + wait / 1000.0);
      got = SDL_PollEvent(&e);
    } else
      got = SDL_WaitEventTimeout(&e, wait);
    handleWaiting(got, e);
    if (handlers.Terminated()) break;
    if (handlers.WaitMs(SDL_GetTicks(), impl_->presenter.Active()) == 0) waitForFrame();
    if (handlers.Terminated()) break;
    handlers.Idle(SDL_GetTicks(), impl_->presenter.Active());
    wait = handlers.WaitMs(SDL_GetTicks(), impl_->presenter.Active());
  }
}

}  // namespace brastelon
