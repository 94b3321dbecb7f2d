/*
 * Shows the game's 5-6-5 pictures through an SDL renderer. Modes makes the window and renderer,
 * which SetMode needs for its texture; Present then uploads a picture, draws it scaled and lets
 * the pacer hold the frame rate. Release drops only the texture, after which Present does nothing
 * until SetMode is called again. HandleEvent notes a lost screen in lost_, which TakeLost reports
 * once and clears.
 */
#include "platform/sdl_presenter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/errors.h"
#include "platform/sdl_video.h"
#include "platform/sdl_window.h"

namespace brastelon {

// Destroying a renderer frees its textures too, so the texture has to go first, and the window
// they draw into last.
SdlPresenter::~SdlPresenter() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

void SdlPresenter::Acquire() {
  if (!StartVideo()) {
    std::fprintf(stderr, "Brastelon: no display: %s\n", SDL_GetError());
    throw PlatformError(Format("%s cannot be initialized", "DirectDraw"));
  }
}

std::vector<DisplayMode> SdlPresenter::Modes(DisplayMode requested) {
  std::vector<DisplayMode> modes;
  if (!MakeWindowAndRenderer()) return modes;
  for (int i = 0, n = SDL_GetNumDisplayModes(0); i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) == 0) modes.push_back({m.w, m.h});
  }
  // The picture is scaled to the screen, so every size the renderer can hold can be shown.
  SDL_RendererInfo info;
  // A maximum of 0 means the renderer states no limit. The requested size can be in the list twice
  // when the display offers it as well.
  if (SDL_GetRendererInfo(renderer_, &info) == 0 &&
      (info.max_texture_width == 0 || requested.Width <= info.max_texture_width) &&
      (info.max_texture_height == 0 || requested.Height <= info.max_texture_height))
    modes.push_back(requested);
  return modes;
}

void SdlPresenter::SetMode(DisplayMode mode) {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, TextureFormat(renderer_, window_), SDL_TEXTUREACCESS_STREAMING, mode.Width,
                               mode.Height);
  if (!texture_ || SDL_RenderSetLogicalSize(renderer_, mode.Width, mode.Height) != 0) {
    std::fprintf(stderr, "Brastelon: %s\n", SDL_GetError());
    throw PlatformError(Format("%s cannot be made", "Primary Surface"));
  }
  // Stored only once the texture and the logical size are both set, since CursorPos clamps to it
  // and a device reset rebuilds from it.
  mode_ = mode;
}

void SdlPresenter::Present(const Surface& picture) {
  if (!texture_) return;
  Upload(picture);
  // The logical size keeps the picture's proportions, so black bars may remain beside it; the
  // clear paints them.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  // Only the present itself is timed: at 60 Hz, one that takes more than about 4.2 ms, a quarter
  // of the period, counts as having waited for the retrace.
  pacer_.BeforePresent();
  SDL_RenderPresent(renderer_);
  pacer_.AfterPresent();
}

void SdlPresenter::Release() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
}

bool SdlPresenter::Active() {
  if (!window_) return false;
  if (HeadlessVideo()) return true;
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool SdlPresenter::TakeLost() { return std::exchange(lost_, false); }

TPoint SdlPresenter::CursorPos() {
  int wx = 0, wy = 0;
  SDL_GetMouseState(&wx, &wy);
  float lx = 0, ly = 0;
  if (renderer_) SDL_RenderWindowToLogical(renderer_, wx, wy, &lx, &ly);
  // The cursor may be over the bars, outside the picture: at a width of 640, -3.2 becomes 0 and
  // 645.0 becomes 639. The inner max keeps the upper bound from going below 0 when the width is 0,
  // as std::clamp requires.
  const int x = std::clamp(int(std::floor(lx)), 0, std::max(mode_.Width - 1, 0));
  const int y = std::clamp(int(std::floor(ly)), 0, std::max(mode_.Height - 1, 0));
  return {x, y};
}

void SdlPresenter::SetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void SdlPresenter::HandleEvent(const SDL_Event& e) {
  if (e.type == SDL_WINDOWEVENT && window_ && e.window.windowID == SDL_GetWindowID(window_)) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST:
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN:
        lost_ = true;  // another application has the screen
        break;
      default:
        break;
    }
  } else if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
    lost_ = true;
    if (e.type == SDL_RENDER_DEVICE_RESET && texture_) {
      texture_ = nullptr;  // gone with the device
      // The new texture has no picture in it until the next Present uploads one.
      SetMode(mode_);
    }
  }
}

// Made once: a window whose renderer failed stays without one.
bool SdlPresenter::MakeWindowAndRenderer() {
  // A window that could not be made leaves window_ null, so the next call tries again.
  if (window_) return renderer_ != nullptr;
  int refresh = 0;
  window_ = MakeWindow(refresh);
  pacer_.SetRefresh(refresh);
  if (!window_) return false;
  renderer_ = MakeRenderer(window_);
  SDL_RaiseWindow(window_);
  return renderer_ != nullptr;
}

void SdlPresenter::Upload(const Surface& picture) {
  Uint32 format = 0;
  SDL_QueryTexture(texture_, &format, nullptr, nullptr, nullptr);
  // The null rectangle stands for the whole texture, so the picture must be at least as large as
  // the mode.
  if (format == SDL_PIXELFORMAT_RGB565) {
    SDL_UpdateTexture(texture_, nullptr, picture.Row(0), picture.PitchBytes());
    return;
  }
  void* pixels = nullptr;
  int pitch = 0;
  // If the lock fails, the texture keeps the picture before. The pitch is SDL's and may exceed the
  // width times the pixel size.
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  SDL_ConvertPixels(picture.Width(), picture.Height(), SDL_PIXELFORMAT_RGB565, picture.Row(0), picture.PitchBytes(),
                    format, pixels, pitch);
  SDL_UnlockTexture(texture_);
}

}  // namespace brastelon
