/*
 * Runs the main loop over SDL: events go to the presenter, the input and then the handlers, after
 * which Idle runs and WaitMs sets how long the next pass may sleep. SDL is started before the
 * presenter and input are made, and shut down after they are gone.
 */
#include "platform/event_loop.h"

#include <SDL.h>

#include "platform/close_requests.h"
#include "platform/sdl_input.h"
#include "platform/sdl_presenter.h"
#include "platform/sdl_video.h"

namespace brastelon {

struct SdlPlatform::Impl {
  SdlPresenter presenter;
  // Built from the presenter, so it must stay declared after it: members are made in this order
  // and destroyed in reverse.
  SdlInput input{presenter};
};

SdlPlatform::SdlPlatform() {
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER);  // SIGTERM and SIGINT become close requests here
  TreatHangupAsCloseRequest();
  impl_ = std::make_unique<Impl>();
  impl_->input.Open();
}

SdlPlatform::~SdlPlatform() {
  impl_.reset();
  SDL_Quit();
}

Presenter& SdlPlatform::GetPresenter() { return impl_->presenter; }
InputSource& SdlPlatform::GetInput() { return impl_->input; }
uint32_t SdlPlatform::Milliseconds() { return SDL_GetTicks(); }
int SdlPlatform::DesktopBitsPerPixel() { return brastelon::DesktopBitsPerPixel(); }

// Every event goes to the presenter and to the input first; a close request
// and a left click then go to the game.
void SdlPlatform::RunMessageLoop(MessageLoopHandlers& handlers) {
  auto handle = [&](const SDL_Event& e) {
    impl_->presenter.HandleEvent(e);
    impl_->input.HandleEvent(e);
    if (e.type == SDL_QUIT) {
      if (handlers.CloseRequest) handlers.CloseRequest();
    } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) {
      if (handlers.Click) handlers.Click();
    }
  };
  // Zero polls, so the first Idle comes without waiting; below zero sleeps until an event, above
  // zero at most that many milliseconds.
  int wait = 0;
  while (!handlers.Terminated()) {
    SDL_Event e;
    int got = 0;
    if (wait < 0)
      got = SDL_WaitEvent(&e);
    else if (wait == 0)
      got = SDL_PollEvent(&e);
    else
      got = SDL_WaitEventTimeout(&e, wait);
    if (got) {
      // The queue is emptied before Idle, so a burst of events costs one Idle call.
      handle(e);
      while (!handlers.Terminated() && SDL_PollEvent(&e)) handle(e);
    }
    if (handlers.Terminated()) break;
    handlers.Idle(SDL_GetTicks(), impl_->presenter.Active());
    wait = handlers.WaitMs(SDL_GetTicks(), impl_->presenter.Active());
  }
}

}  // namespace brastelon
