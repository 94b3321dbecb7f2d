#include "platform/video/sdl_presenter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/base/errors.h"
#include "platform/input/key_map.h"
#include "platform/input/picture_pointer.h"
#include "platform/video/sdl_framebuffer.h"
#include "platform/video/sdl_video.h"
#include "platform/video/sdl_window.h"
#include "platform/base/messages.h"
#include "platform/video/x11_window.h"

namespace brastelon {

SdlPresenter::~SdlPresenter() {
  x11Puts_.Detach();
  wayland_.reset();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

void SdlPresenter::Acquire() {
  if (!StartVideo()) {
    std::fprintf(stderr, "Brastelon: no display: %s\n", SDL_GetError());
    throw PlatformError(messages::kNoDisplay);
  }
}

std::vector<DisplayMode> SdlPresenter::Modes(DisplayMode requested) {
  std::vector<DisplayMode> modes;
  if (!madeWindow_) requested_ = requested;  // the size a window of its own is fitted to
  if (!MakeWindow()) return modes;
  for (int i = 0, n = SDL_GetNumDisplayModes(0); i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) == 0) modes.push_back({m.w, m.h});
  }
  // The picture is scaled to the screen, so every size that the framebuffer or
  // the renderer's textures can hold can be shown.
  SDL_RendererInfo info;
  if (!renderer_ || (SDL_GetRendererInfo(renderer_, &info) == 0 &&
                     (info.max_texture_width == 0 || requested.Width <= info.max_texture_width) &&
                     (info.max_texture_height == 0 || requested.Height <= info.max_texture_height)))
    modes.push_back(requested);
  return modes;
}

void SdlPresenter::SetMode(DisplayMode mode) {
  // A new picture size keeps the pointer on the picture pixel it is over now
  // (or the nearest one the new size has): the same place in the game's terms.
  const bool resized = mode_.Width != 0 && !(mode == mode_);
  const TPoint pointer = resized ? CursorPos() : TPoint{};
  if (!renderer_ && !wayland_) {
    TargetFormat format;
    SDL_Surface* framebuffer = SDL_GetWindowSurface(window_);
    if (!framebuffer) {
      std::fprintf(stderr, "Brastelon: %s\n", SDL_GetError());
      throw PlatformError(messages::kNoPrimarySurface);
    }
    // A framebuffer of a layout the scaler cannot fill goes through SDL's software renderer.
    if (!TargetFormatFor(framebuffer->format, format)) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, TextureFormat(renderer_, window_), SDL_TEXTUREACCESS_STREAMING, mode.Width,
                                 mode.Height);
    if (!texture_ || SDL_RenderSetLogicalSize(renderer_, mode.Width, mode.Height) != 0) {
      std::fprintf(stderr, "Brastelon: %s\n", SDL_GetError());
      throw PlatformError(messages::kNoPrimarySurface);
    }
  }
  mode_ = mode;
  scaledFor_ = nullptr;
  scaledW_ = scaledH_ = 0;
  shown_.ShowWholeNext();
  clearing_ = true;
  if (resized) MovePointerTo(PicturePixel(pointer.X, pointer.Y, mode_));
}

void SdlPresenter::Present(const Surface& picture) {
  if (!window_) return;
  // The display's clear to black after a new mode goes up at once; the
  // retraces are counted from the first frame.
  const bool paced = !std::exchange(clearing_, false);
  if (wayland_)
    PresentOnWayland(picture, paced);
  else if (!renderer_)
    PresentIntoFramebuffer(picture, paced);
  else if (texture_)
    PresentWithRenderer(picture, paced);
}

// The changed parts scaled into the window's framebuffer; the bars too when the whole picture goes.
void SdlPresenter::PresentIntoFramebuffer(const Surface& picture, bool paced) {
  SDL_Surface* framebuffer = SDL_GetWindowSurface(window_);  // made again after a change of size
  if (!framebuffer) return;
  if (framebuffer != scaledFor_ || framebuffer->w != scaledW_ || framebuffer->h != scaledH_) {
    TargetFormat format;
    if (!TargetFormatFor(framebuffer->format, format)) return;
    scaler_.Set(framebuffer->w, framebuffer->h, mode_.Width, mode_.Height, format);
    scaledFor_ = framebuffer;
    scaledW_ = framebuffer->w;
    scaledH_ = framebuffer->h;
    shown_.ShowWholeNext();
  }
  if (SDL_MUSTLOCK(framebuffer)) SDL_LockSurface(framebuffer);
  auto* pixels = static_cast<uint8_t*>(framebuffer->pixels);
  // Where the window shows the picture as it is, the framebuffer itself is
  // the shown picture, and finding the changes puts them there.
  const bool asItIs = scaler_.AsItIs();
  shown_.KeepIn(asItIs ? reinterpret_cast<uint16_t*>(pixels) : nullptr, framebuffer->pitch / 2);
  ScaleChanges(picture, FindChanges(picture), pixels, framebuffer->pitch);
  if (SDL_MUSTLOCK(framebuffer)) SDL_UnlockSurface(framebuffer);
  if (paced) pacer_.BeforePresent();
  if (shown_.Whole())
    SDL_UpdateWindowSurface(window_);
  else if (!rects_.empty() && !x11Puts_.Put(window_, framebuffer, rects_.data(), int(rects_.size())))
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
  if (paced) pacer_.AfterPresent();
}

const std::vector<TRect>& SdlPresenter::FindChanges(const Surface& picture) {
  const std::vector<TRect>& changes = shown_.Show(picture);
  rects_.clear();
  for (const TRect& r : changes) {
    const TRect w = scaler_.WindowRect(r);
    if (w.Left < w.Right && w.Top < w.Bottom) rects_.push_back({w.Left, w.Top, w.Right - w.Left, w.Bottom - w.Top});
  }
  return changes;
}

void SdlPresenter::ScaleChanges(const Surface& picture, const std::vector<TRect>& changes, uint8_t* pixels,
                                int pitch) {
  if (shown_.Whole())
    for (const TRect& bar : scaler_.Bars()) scaler_.Clear(pixels, pitch, bar);
  if (!scaler_.AsItIs())
    for (const TRect& r : changes) scaler_.Scale(picture.Row(0), picture.PitchBytes() / 2, r, pixels, pitch);
}

// The changed parts scaled into a buffer of the game's own, which the
// compositor gets with them as its damage; the commit waits for the
// compositor to have taken the one before. A frame with nothing changed
// commits nothing: the pacer keeps the compositor's cadence by the clock.
void SdlPresenter::PresentOnWayland(const Surface& picture, bool paced) {
  if (wayland_->Failed()) WaylandDisplayFailed();
  int points = 0, h = 0, pixelsW = 0, pixelsH = 0;
  SDL_GetWindowSize(window_, &points, &h);
  SDL_GetWindowSizeInPixels(window_, &pixelsW, &pixelsH);
  const int scale = points > 0 && pixelsW % points == 0 ? std::max(1, pixelsW / points) : 1;
  if (!wayland_->Fit(pixelsW, pixelsH, scale)) {
    if (wayland_->Failed()) WaylandDisplayFailed();
    if (pixelsW <= 0 || pixelsH <= 0) return;  // no size yet
    DrawWithRendererInstead(wayland_->Why());
    PresentWithRenderer(picture, false);
    return;
  }
  // What the compositor said of the frames before: when they went up, at what refresh.
  wayland_->Poll();
  double presentedAt = 0, refresh = 0;
  if (wayland_->Presented(presentedAt, refresh)) pacer_.Presented(presentedAt, refresh);
  if (pixelsW != scaledW_ || pixelsH != scaledH_) {
    scaler_.Set(pixelsW, pixelsH, mode_.Width, mode_.Height, wayland_->Format());
    scaledW_ = pixelsW;
    scaledH_ = pixelsH;
    pixelsPerPoint_ = points > 0 ? double(pixelsW) / points : 1;
    shown_.ShowWholeNext();
  }
  shown_.KeepIn(nullptr, 0);
  const std::vector<TRect>& changes = FindChanges(picture);
  damage_.clear();
  for (const SDL_Rect& r : rects_) damage_.push_back({r.x, r.y, r.x + r.w, r.y + r.h});
  if (damage_.empty()) {
    // A window's decorations (a title bar lit under the pointer) still show what they changed.
    const double now = clock_.Now();
    if (inAWindow_ && now - decorated_ >= 0.1) {
      wayland_->CommitDecorations();
      decorated_ = now;
    }
    PresentOnCompositor(pacer_, false, paced, [] {});
    return;
  }
  // What the buffer missed is copied into it but for the parts drawn now.
  int pitch = 0;
  uint8_t* pixels = wayland_->Take(pitch, damage_);
  if (!pixels) {  // these changes not shown: the next frame shows all
    if (wayland_->Failed()) WaylandDisplayFailed();
    shown_.ShowWholeNext();
    return;
  }
  ScaleChanges(picture, changes, pixels, pitch);
  PresentOnCompositor(pacer_, true, paced, [&] { wayland_->Commit(damage_, inAWindow_); });
  if (wayland_->Failed()) WaylandDisplayFailed();
}

// Once, where the Wayland surface cannot take the game's buffers after all:
// SDL's renderer draws from then on, as where the surface could take none.
void SdlPresenter::DrawWithRendererInstead(const std::string& why) {
  std::fprintf(stderr, "Brastelon: %s; SDL's renderer draws instead\n", why.c_str());
  wayland_.reset();  // before the renderer, which may make the window's surface again
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    std::fprintf(stderr, "Brastelon: cannot make the renderer: %s\n", SDL_GetError());
    throw PlatformError(messages::kNoPrimarySurface);
  }
  SDL_RendererInfo info;
  pacer_.Restart(SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC));
  Refit();
  SetMode(mode_);
}

// The changed parts uploaded into the texture, which the renderer scales to the screen.
void SdlPresenter::PresentWithRenderer(const Surface& picture, bool paced) {
  for (const TRect& r : shown_.Show(picture))
    Upload(picture, r);
  DrawTexture();
  if (paced) pacer_.BeforePresent();
  SDL_RenderPresent(renderer_);
  if (paced) pacer_.AfterPresent();
}

// The last picture once more, whole, as it lies in the framebuffer or the
// texture; not paced: no frame of the game's own.
void SdlPresenter::ShowAgain() {
  // The compositor keeps the game's last buffer on the Wayland surface itself.
  if (!window_ || clearing_ || wayland_) return;
  if (!renderer_) {
    SDL_Surface* framebuffer = SDL_GetWindowSurface(window_);
    if (framebuffer && framebuffer == scaledFor_ && framebuffer->w == scaledW_ && framebuffer->h == scaledH_)
      SDL_UpdateWindowSurface(window_);
  } else if (texture_) {
    DrawTexture();
    SDL_RenderPresent(renderer_);
  }
}

// The picture's texture scaled to the window, black bars beside it.
void SdlPresenter::DrawTexture() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
}

void SdlPresenter::Upload(const Surface& picture, const TRect& rect) {
  Uint32 format = 0;
  SDL_QueryTexture(texture_, &format, nullptr, nullptr, nullptr);
  const SDL_Rect r{rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top};
  const uint16_t* from = picture.Row(rect.Top) + rect.Left;
  if (format == SDL_PIXELFORMAT_RGB565) {
    SDL_UpdateTexture(texture_, &r, from, picture.PitchBytes());
    return;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, &r, &pixels, &pitch) != 0) return;
  SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB565, from, picture.PitchBytes(), format, pixels, pitch);
  SDL_UnlockTexture(texture_);
}

void SdlPresenter::Release() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  shown_.ShowWholeNext();
}

bool SdlPresenter::Active() {
  if (!window_) return false;
  if (HeadlessVideo()) return true;
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

double SdlPresenter::FrameDue() { return window_ ? pacer_.FrameDue() : 0; }

bool SdlPresenter::LostSinceAsked() { return std::exchange(lost_, false); }

TPoint SdlPresenter::CursorPos() {
  int wx = 0, wy = 0;
  SDL_GetMouseState(&wx, &wy);
  float lx = 0, ly = 0;
  WindowToLogical(wx, wy, lx, ly);
  return PicturePixel(lx, ly, mode_);
}

std::optional<SdlPresenter::PicturePoint> SdlPresenter::PointOnPicture(Uint32 windowID, int x, int y) {
  if (!window_ || windowID != SDL_GetWindowID(window_)) return std::nullopt;
  float lx = 0, ly = 0;
  WindowToLogical(x, y, lx, ly);
  return PicturePoint{lx, ly, OnPicture(lx, ly, mode_)};
}

void SdlPresenter::MovePointerTo(TPoint pixel) {
  if (!window_ || SDL_GetMouseFocus() != window_) return;  // the pointer is elsewhere: left alone
  int wx = 0, wy = 0;
  LogicalToWindow(float(pixel.X) + 0.5f, float(pixel.Y) + 0.5f, wx, wy);
  SDL_WarpMouseInWindow(window_, wx, wy);
}

// SDL on X11 follows the pointer by its motion inside the window only: a window switched, resized
// or moved under a pointer that stays still would leave the drawn pointer and the next click where
// the pointer lay in the window before. A warp to the screen point where it is (nothing moves, and
// a window manager moving the window with the pointer is not fought) sets SDL right.
// (A Wayland compositor tells the window itself; a warp there is not the game's to make.)
void SdlPresenter::PointerStayed() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!window_ || SDL_GetMouseFocus() != window_ || !driver || std::strcmp(driver, "x11") != 0) return;
  int screenX = 0, screenY = 0;
  SDL_GetGlobalMouseState(&screenX, &screenY);
  SDL_WarpMouseGlobal(screenX, screenY);
}

Letterbox SdlPresenter::Box() {
  if (scaledFor_ || scaledW_) return scaler_.Box();
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSizeInPixels(window_, &w, &h);
  return FitPicture(w, h, mode_.Width, mode_.Height);
}

void SdlPresenter::WindowToLogical(int windowX, int windowY, float& pictureX, float& pictureY) {
  pictureX = pictureY = 0;
  if (renderer_)
    SDL_RenderWindowToLogical(renderer_, windowX, windowY, &pictureX, &pictureY);
  else if (window_)
    WindowToPicture(Box(), int(windowX * pixelsPerPoint_), int(windowY * pixelsPerPoint_), pictureX, pictureY);
}

void SdlPresenter::LogicalToWindow(float pictureX, float pictureY, int& windowX, int& windowY) {
  windowX = windowY = 0;
  if (renderer_) {
    SDL_RenderLogicalToWindow(renderer_, pictureX, pictureY, &windowX, &windowY);
  } else if (window_) {
    const Letterbox box = Box();
    windowX = int((double(box.X) + double(pictureX * box.Scale)) / pixelsPerPoint_);
    windowY = int((double(box.Y) + double(pictureY * box.Scale)) / pixelsPerPoint_);
  }
}

void SdlPresenter::SetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void SdlPresenter::FitToScreen(int width, int height) {
  if (!window_) return;
  if (inAWindow_) {  // a window of its own keeps its size, on the screen
    KeepOnScreen(window_);
    return;
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w == width && h == height) return;
  SDL_SetWindowPosition(window_, 0, 0);
  SDL_SetWindowSize(window_, width, height);
  Refit();
}

void SdlPresenter::HandleEvent(const SDL_Event& e) {
  int screenW = 0, screenH = 0;
  // SDL asks to close when its connection to the compositor fails: it ends as a lost X display does.
  if (e.type == SDL_QUIT && wayland_ && wayland_->Failed()) WaylandDisplayFailed();
  if (ScreenSizeOf(e, screenW, screenH)) {
    FitToScreen(screenW, screenH);
  } else if (e.type == SDL_WINDOWEVENT && window_ && e.window.windowID == SDL_GetWindowID(window_)) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST:
      case SDL_WINDOWEVENT_MINIMIZED:
      case SDL_WINDOWEVENT_HIDDEN:
        lost_ = true;  // another application has the screen
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        shown_.ShowWholeNext();  // the whole picture goes up again with the next frame
        // While the game is away no frame comes: the window system gets the last picture again now.
        if (!Active()) ShowAgain();
        break;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        shown_.ShowWholeNext();  // the whole picture goes up again
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        Refit();
        PointerStayed();
        break;
      case SDL_WINDOWEVENT_MOVED:
        PointerStayed();
        break;
      default:
        break;
    }
  } else if (e.type == SDL_KEYDOWN && window_ && e.key.windowID == SDL_GetWindowID(window_)) {
    if (SwitchesWindow(e.key)) SwitchWindow();
  } else if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
    lost_ = true;
    shown_.ShowWholeNext();
    if (e.type == SDL_RENDER_DEVICE_RESET && texture_) {
      texture_ = nullptr;  // gone with the device
      SetMode(mode_);
    }
  }
}

void SdlPresenter::SwitchWindow() {
  if (!window_) return;
  if (inAWindow_) {
    SDL_GetWindowPosition(window_, &windowPlace_.x, &windowPlace_.y);
    SDL_GetWindowSize(window_, &windowPlace_.w, &windowPlace_.h);
  } else if (windowPlace_.w == 0) {
    const SDL_Rect screen = ScreenBounds(window_);
    const WindowSize size = FitWindow(screen.w, screen.h, mode_.Width, mode_.Height);
    windowPlace_.w = size.W;
    windowPlace_.h = size.H;
  }
  inAWindow_ = !inAWindow_;
  ShowFullScreen(window_, !inAWindow_, windowPlace_);
  Refit();
}

void SdlPresenter::Refit() {
  scaledFor_ = nullptr;
  scaledW_ = scaledH_ = 0;
  shown_.ShowWholeNext();
}

// Made once: a window that could not be made stays missing.
bool SdlPresenter::MakeWindow() {
  if (madeWindow_) return window_ != nullptr;
  madeWindow_ = true;
  GameWindow game = MakeGameWindow(inAWindow_, requested_.Width, requested_.Height);
  window_ = game.Window;
  renderer_ = game.Renderer;
  wayland_ = std::move(game.Wayland);
  pacer_.SetRefresh(game.RefreshHz);
  // Only a renderer with vsync may wait for the retrace itself; the first frames show whether it does.
  SDL_RendererInfo info;
  pacer_.Restart(renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC));
  // The Wayland buffers' commits wait for the compositor's frames, and a frame with nothing changed commits nothing.
  if (wayland_) pacer_.RestartOnCompositor();
  if (window_) {
    SDL_RaiseWindow(window_);
    WatchScreenSize(window_);
  }
  return window_ != nullptr;
}

}  // namespace brastelon
