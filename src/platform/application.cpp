/*
 * Connects the game to SDL: error reporting, the program's paths, the window that shows the
 * picture, and the message loop. Video starts on first demand through StartVideo, from either the
 * desktop query or the presenter. From there the presenter needs its calls in order: Acquire
 * starts video, Modes makes the window and renderer, SetMode makes the texture, and Present scales
 * each picture onto the screen. The loop hands events to the presenter and the input, then gives
 * the game an idle pass and asks it how long to wait.
 */
#include "platform/application.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <unistd.h>

#include "platform/embedded_assets.h"
#include "platform/errors.h"
#include "platform/picture.h"
#include "platform/retrace_pacer.h"
#include "platform/sdl_input.h"

namespace brastelon {

std::string ErrorDialogText(const std::string& message) {
  // "Cannot open" gets a full stop, while "Stop!" stays as it is, because '!' is 33 and '.' is 46.
  // Without the cast, UTF-8 bytes of 128 and up would be negative where char is signed and would
  // never get one.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string ProgramFolder() {
  // Worked out on the first call and kept. When SDL cannot tell the folder, the current one
  // serves, and SDL_free accepts the null.
  static const std::string folder = [] {
    char* base = SDL_GetBasePath();
    std::string f = base ? base : "./";
    SDL_free(base);
    if (f.empty() || f.back() != '/') f += '/';
    return f;
  }();
  return folder;
}

namespace {

// SDL's video, on a real display. Where SDL finds neither X11 nor Wayland it
// falls back to drawing off the screen, where no one would see the game: that
// counts as no display unless it was asked for.
bool StartVideo() {
  // SDL counts the starts of a subsystem. Starting it only when it is not running keeps this
  // function's share at one, so that the single quit below really shuts it down.
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && std::strcmp(driver, "offscreen") == 0 && !(asked && std::strcmp(asked, "offscreen") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Set after the quit, so that this is the text a caller gets from SDL_GetError.
    SDL_SetError("neither an X11 nor a Wayland display was found");
    return false;
  }
  return true;
}

bool HeadlessVideo() {
  const char* driver = SDL_GetCurrentVideoDriver();
  // Before video starts there is no current driver, so the one asked for in the environment
  // decides.
  if (!driver) driver = SDL_getenv("SDL_VIDEODRIVER");
  return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

std::string SelfPath() {
  char buf[4096];
  // readlink adds no terminator, so the string is built from the returned length. A failure gives
  // -1 and falls back to the bare name.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, std::size_t(n)) : std::string("brastelon");
}

}  // namespace

TApplication::TApplication() : ExeName(SelfPath()) {
  ShowDialog = [](const std::string& caption, const std::string& text) {
    if (HeadlessVideo()) return;  // no one could see or dismiss it
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr);
  };
}

std::string TApplication::DialogCaption() const {
  if (!Title.empty()) return Title;
  // Without a slash, npos + 1 wraps to 0 and the whole name is kept. "/opt/game.bin" gives "game",
  // and a name whose only dot comes first, such as ".game", is not cut to nothing.
  std::string name = ExeName.substr(ExeName.find_last_of('/') + 1);
  if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

void TApplication::ShowException(const std::exception& e) { ShowMessageText(e.what()); }

void TApplication::ShowMessageText(const std::string& message) {
  const std::string text = ErrorDialogText(message);
  // Written and flushed before the dialog, which holds the program until it is dismissed.
  std::fprintf(stderr, "%s: %s\n", DialogCaption().c_str(), text.c_str());
  std::fflush(stderr);
  if (ShowDialog) ShowDialog(DialogCaption(), text);
}

// ---------------------------------------------------------------------------------------

namespace {

// Owns the window, renderer and texture. The window and renderer are made once and last as long as
// the presenter; the texture lasts from SetMode to the next SetMode or Release.
class SdlPresenter final : public Presenter {
 public:
  ~SdlPresenter() override {
    // The texture belongs to the renderer and the renderer to the window, so they go in that
    // order.
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
  }

  void Acquire() override {
    if (!StartVideo()) {
      std::fprintf(stderr, "Brastelon: no display: %s\n", SDL_GetError());
      throw PlatformError(Format("%s cannot be initialized", "DirectDraw"));
    }
  }

  std::vector<DisplayMode> Modes(DisplayMode requested) override {
    std::vector<DisplayMode> modes;
    // The renderer's limits are needed below, so asking for the modes is also what opens the
    // window. An empty list means that it or the renderer could not be made.
    if (!MakeWindow()) return modes;
    for (int i = 0, n = SDL_GetNumDisplayModes(0); i < n; ++i) {
      SDL_DisplayMode m;
      if (SDL_GetDisplayMode(0, i, &m) == 0) modes.push_back({m.w, m.h});
    }
    // The picture is scaled to the screen, so every size the renderer can hold can be shown.
    SDL_RendererInfo info;
    // A limit of 0 counts as no limit. The requested size may already be among the display's own
    // modes and then stands in the list twice.
    if (SDL_GetRendererInfo(renderer_, &info) == 0 &&
        (info.max_texture_width == 0 || requested.Width <= info.max_texture_width) &&
        (info.max_texture_height == 0 || requested.Height <= info.max_texture_height))
      modes.push_back(requested);
    return modes;
  }

  void SetMode(DisplayMode mode) override {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, TextureFormat(), SDL_TEXTUREACCESS_STREAMING, mode.Width, mode.Height);
    // The logical size makes SDL scale the picture to the window with its proportions kept,
    // leaving bars where the shapes differ.
    if (!texture_ || SDL_RenderSetLogicalSize(renderer_, mode.Width, mode.Height) != 0) {
      std::fprintf(stderr, "Brastelon: %s\n", SDL_GetError());
      throw PlatformError(Format("%s cannot be made", "Primary Surface"));
    }
    // Kept only once both calls have worked. CursorPos takes its bounds from it, and a device
    // reset makes the texture again at this size.
    mode_ = mode;
  }

  void Present(const Surface& picture) override {
    if (!texture_) return;
    Upload(picture);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Clears the whole target, so the bars beside the picture are black rather than left from
    // earlier frames.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    // The pacer brackets the present call alone, with upload and drawing already issued.
    pacer_.BeforePresent();
    SDL_RenderPresent(renderer_);
    pacer_.AfterPresent();
  }

  void Release() override {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }

  bool Active() override {
    if (!window_) return false;
    // These drivers have no one to give a window the focus, so the game counts as active
    // throughout.
    if (HeadlessVideo()) return true;
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }

  // Reading clears the flag, so several losses between two calls are reported as one.
  bool TakeLost() override { return std::exchange(lost_, false); }

  TPoint CursorPos() override {
    int wx = 0, wy = 0;
    SDL_GetMouseState(&wx, &wy);
    float lx = 0, ly = 0;
    if (renderer_) SDL_RenderWindowToLogical(renderer_, wx, wy, &lx, &ly);
    // A pointer over the bars lands on the nearest edge. With a 640x480 picture on a 1920x1080
    // window the scale is 2.25 and the side bars are 240 wide, so window x 1900 becomes 737 and
    // then 639. The inner max keeps the bounds in order while no mode is set and the width is 0.
    const int x = std::clamp(int(std::floor(lx)), 0, std::max(mode_.Width - 1, 0));
    const int y = std::clamp(int(std::floor(ly)), 0, std::max(mode_.Height - 1, 0));
    return {x, y};
  }

  void SetCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

  void HandleEvent(const SDL_Event& e) {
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
        SetMode(mode_);
      }
    }
  }

  SDL_Window* Window() const { return window_; }

 private:
  bool MakeWindow() {
    // Only the first successful window creation tries for a renderer; later calls just report
    // whether there is one.
    if (window_) return renderer_ != nullptr;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop = {SDL_PIXELFORMAT_RGB565, 640, 480, 60, nullptr};
    pacer_.SetRefresh(desktop.refresh_rate);
    // At the desktop's size and at 0,0: without a window manager a smaller window is misplaced.
    window_ = SDL_CreateWindow("Brastelon", 0, 0, desktop.w, desktop.h,
                               SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
    if (!window_) {
      std::fprintf(stderr, "Brastelon: cannot make the window: %s\n", SDL_GetError());
      return false;
    }
    SetIcon();
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ && RendersInSoftwareGl()) {
      // A GL emulated on the processor costs far more than SDL's own software renderer.
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
    if (!renderer_) {
      // Straight to the window's own framebuffer, not through GL again.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) std::fprintf(stderr, "Brastelon: cannot make the renderer: %s\n", SDL_GetError());
    SDL_RaiseWindow(window_);
    return renderer_ != nullptr;
  }

  // The picture's format for the graphics card, which converts it itself; for
  // SDL's software renderer the window's own format, so that scaling the
  // picture to the screen is a plain copy of pixels rather than a conversion.
  Uint32 TextureFormat() {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE))
      return SDL_PIXELFORMAT_RGB565;
    const Uint32 window = SDL_GetWindowPixelFormat(window_);
    // Only four-byte window formats are used. Others fall back to RGB565, which Upload passes on
    // without converting.
    return window != SDL_PIXELFORMAT_UNKNOWN && SDL_BYTESPERPIXEL(window) == 4 ? window : Uint32(SDL_PIXELFORMAT_RGB565);
  }

  // Expects a picture of the size given to SetMode, as the conversion takes its extent from the
  // picture. The locked texture has a pitch of its own, which can be wider than a row of pixels.
  void Upload(const Surface& picture) {
    Uint32 format = 0;
    SDL_QueryTexture(texture_, &format, nullptr, nullptr, nullptr);
    if (format == SDL_PIXELFORMAT_RGB565) {
      SDL_UpdateTexture(texture_, nullptr, picture.Row(0), picture.PitchBytes());
      return;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    SDL_ConvertPixels(picture.Width(), picture.Height(), SDL_PIXELFORMAT_RGB565, picture.Row(0), picture.PitchBytes(),
                      format, pixels, pitch);
    SDL_UnlockTexture(texture_);
  }

  // Whether the renderer drives OpenGL that a processor emulates (llvmpipe, softpipe).
  bool RendersInSoftwareGl() {
    SDL_RendererInfo info;
    // The prefix also matches SDL's "opengles" renderers. Whatever cannot be found out here
    // answers false, which keeps the accelerated renderer.
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!name) return false;
    const std::string renderer(reinterpret_cast<const char*>(name));
    return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
           renderer.find("Software Rasterizer") != std::string::npos;
  }

  void SetIcon() {
    const EmbeddedFile* icon = FindEmbeddedFile("icon.bmp");
    // The icon is optional: any failure here leaves the window without one.
    if (!icon) return;
    SDL_RWops* rw = SDL_RWFromConstMem(icon->data, int(icon->size));
    // The 1 makes SDL close the stream even when loading fails. The window keeps its own copy of
    // the icon, so the surface can be freed at once.
    if (SDL_Surface* s = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr) {
      SDL_SetWindowIcon(window_, s);
      SDL_FreeSurface(s);
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  DisplayMode mode_{};
  bool lost_ = false;
  RetracePacer pacer_;
};

}  // namespace

// The input is built on the presenter, so the presenter is declared first; members are destroyed
// in reverse, which ends the input before it.
struct SdlPlatform::Impl {
  SdlPresenter presenter;
  SdlInput input{presenter};
};

SdlPlatform::SdlPlatform() {
  // The hints come before the window and the joysticks they govern: the full-screen window stays
  // up when it loses the focus, and joystick events arrive without it.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER);
  impl_ = std::make_unique<Impl>();
  impl_->input.Open();
}

SdlPlatform::~SdlPlatform() {
  // The window, renderer and input have to go while SDL still runs.
  impl_.reset();
  SDL_Quit();
}

Presenter& SdlPlatform::GetPresenter() { return impl_->presenter; }
InputSource& SdlPlatform::GetInput() { return impl_->input; }
uint32_t SdlPlatform::Milliseconds() { return SDL_GetTicks(); }

int SdlPlatform::DesktopBitsPerPixel() {
  // Leaves video running for the presenter to use. Where the desktop cannot be read, 24 stands in.
  if (!StartVideo()) return 24;
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 24;
  // Counts the bits that carry colour, not storage: a 32-bit pixel with 8 unused bits gives 24.
  return int(SDL_BITSPERPIXEL(desktop.format));
}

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
  // Zero makes the first pass poll, so the game gets its first idle pass without waiting for an
  // event.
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
      handle(e);
      while (!handlers.Terminated() && SDL_PollEvent(&e)) handle(e);
    }
    if (handlers.Terminated()) break;
    handlers.Idle(SDL_GetTicks(), impl_->presenter.Active());
    // The clock and focus are read again, because the idle pass itself takes time.
    wait = handlers.WaitMs(SDL_GetTicks(), impl_->presenter.Active());
  }
}

}  // namespace brastelon
