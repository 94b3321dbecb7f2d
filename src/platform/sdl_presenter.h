#pragma once
#include <SDL.h>

#include <vector>

#include "platform/display.h"
#include "platform/retrace_pacer.h"

namespace brastelon {

// The presenter behind the game's display: the SDL window, made at the first
// look at the modes, and a streaming texture of the picture's size that the
// renderer scales to the screen, one frame per retrace.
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
  bool TakeLost() override;
  TPoint CursorPos() override;
  void SetCursorVisible(bool visible) override;

  // The window losing the screen, and the renderer losing its pictures.
  void HandleEvent(const SDL_Event& e);

 private:
  bool MakeWindowAndRenderer();
  void Upload(const Surface& picture);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  DisplayMode mode_{};
  bool lost_ = false;
  RetracePacer pacer_;
};

}  // namespace brastelon
