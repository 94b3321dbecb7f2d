#include "platform/video/sdl_window.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/embedded_assets.h"
#include "platform/drawing/picture_scaler.h"
#include "platform/video/x11_window.h"

namespace brastelon {

namespace {

void SetIcon(SDL_Window* window) {
  const EmbeddedFile* icon = FindEmbeddedFile("icon.bmp");
  if (!icon) return;
  SDL_RWops* rw = SDL_RWFromConstMem(icon->data, int(icon->size));
  if (SDL_Surface* s = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr) {
    SDL_SetWindowIcon(window, s);
    SDL_FreeSurface(s);
  }
}

// Whether the renderer drives OpenGL that a processor emulates (llvmpipe, softpipe).
bool RendersInSoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!name) return false;
  const std::string gl(reinterpret_cast<const char*>(name));
  return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
         gl.find("Software Rasterizer") != std::string::npos;
}

bool HasRenderNode() {
  DIR* dri = opendir("/dev/dri");
  if (!dri) return false;
  bool found = false;
  while (const dirent* e = readdir(dri))
    if (std::strncmp(e->d_name, "renderD", 7) == 0) found = true;
  closedir(dri);
  return found;
}

}  // namespace

Drawing ChooseDrawing(const VideoFacts& facts) {
  if (facts.RendererAsked) return Drawing::AnyRenderer;
  if (facts.Driver == "x11")
    return facts.NvidiaGlx || (facts.ServerDri && facts.RenderNode) ? Drawing::CardRenderer : Drawing::Framebuffer;
  if (facts.Driver == "dummy" || facts.Driver == "offscreen") return Drawing::Framebuffer;
  if (facts.Driver == "wayland") return Drawing::WaylandBuffers;
  return Drawing::AnyRenderer;
}

bool WindowForOpenGl(const VideoFacts& facts, Drawing drawing) {
  const bool mayBeGl = !facts.RendererAsked || facts.AskedRenderer.rfind("opengl", 0) == 0;
  return facts.Driver == "x11" && drawing != Drawing::Framebuffer && mayBeGl;
}

namespace {

// What decides the drawing, and whether an EWMH window manager runs (X11 only).
VideoFacts LearnVideoFacts(bool& windowManager) {
  VideoFacts facts;
  const char* driver = SDL_GetCurrentVideoDriver();
  facts.Driver = driver ? driver : "";
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  facts.RendererAsked = asked && *asked;
  facts.AskedRenderer = facts.RendererAsked ? asked : "";
  windowManager = false;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (facts.Driver != "x11") return facts;
  // A hidden window lends SDL's connection to the X server for the questions.
  if (SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS)) {
    Display* d = nullptr;
    Window w = 0;
    if (X11Of(probe, d, w)) {
      facts.ServerDri = X11HasExtension(d, "DRI3") || X11HasExtension(d, "DRI2");
      facts.NvidiaGlx = X11HasExtension(d, "NV-GLX");
      windowManager = X11WindowManagerRunning(d);
    }
    SDL_DestroyWindow(probe);
  }
  facts.RenderNode = HasRenderNode();
  // For the tests, on machines without one: a graphics card taken as there, so
  // that the card's renderer is tried and dropped when its OpenGL runs on the processor.
  if (const char* card = SDL_getenv("BRASTELON_TEST_ASSUME_CARD"); card && SDL_strcmp(card, "1") == 0)
    facts.ServerDri = facts.RenderNode = true;
#endif
  return facts;
}

// The window: at the desktop's size and at 0,0, shown full screen, or in a
// window of its own (resizable, centred, the largest whole multiple of the
// picture within 80 % of the screen). On X11 it is shown by hand once its state
// asks for full screen: SDL's own full screen waits 100 ms for the window to
// move, which a window already at its place never does.
SDL_Window* MakeShownWindow(const SDL_DisplayMode& desktop, bool x11, Uint32 drawingFlags, bool windowManager,
                            bool inAWindow, int pictureW, int pictureH) {
  Uint32 flags = SDL_WINDOW_BORDERLESS | (x11 ? SDL_WINDOW_HIDDEN : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Rect place{0, 0, desktop.w, desktop.h};
  if (inAWindow) {
    flags = SDL_WINDOW_RESIZABLE | (x11 ? SDL_WINDOW_HIDDEN : 0);
    const WindowSize size = FitWindow(desktop.w, desktop.h, pictureW, pictureH);
    place = {int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), size.W, size.H};
  }
  flags |= drawingFlags;
  SDL_Window* window = SDL_CreateWindow("Brastelon", place.x, place.y, place.w, place.h, flags);
  if (!window) {
    std::fprintf(stderr, "Brastelon: cannot make the window: %s\n", SDL_GetError());
    return nullptr;
  }
  SetIcon(window);
  if (x11) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* d = nullptr;
    Window w = 0;
    if (!inAWindow && windowManager && X11Of(window, d, w)) X11AskFullScreen(d, w);
#endif
    SDL_ShowWindow(window);
  }
  return window;
}

// The renderer the drawing calls for; null for the framebuffer, and for a
// card's renderer whose OpenGL runs on the processor.
SDL_Renderer* MakeRenderer(SDL_Window* window, Drawing drawing) {
  if (drawing == Drawing::Framebuffer || drawing == Drawing::WaylandBuffers) return nullptr;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer && drawing == Drawing::CardRenderer && RendersInSoftwareGl(renderer)) {
    // A GL emulated on the processor costs far more than drawing into the framebuffer.
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
  }
  if (!renderer && drawing == Drawing::AnyRenderer) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) std::fprintf(stderr, "Brastelon: cannot make the renderer: %s\n", SDL_GetError());
  }
  return renderer;
}

}  // namespace

GameWindow MakeGameWindow(bool inAWindow, int pictureW, int pictureH) {
  GameWindow game;
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop = {SDL_PIXELFORMAT_RGB565, 640, 480, 60, nullptr};
  game.RefreshHz = desktop.refresh_rate;
  bool windowManager = false;
  const VideoFacts facts = LearnVideoFacts(windowManager);
  Drawing drawing = ChooseDrawing(facts);
  // A renderer's OpenGL would make the window again, without its state. On a
  // scaled output the Wayland buffers are the output's pixels, the surface's
  // buffer scale SDL's.
  const Uint32 drawingFlags = (WindowForOpenGl(facts, drawing) ? SDL_WINDOW_OPENGL : 0) |
                              (drawing == Drawing::WaylandBuffers ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
  game.Window = MakeShownWindow(desktop, facts.Driver == "x11", drawingFlags, windowManager, inAWindow, pictureW,
                                pictureH);
  if (!game.Window) return game;
  // The rate of the display the window is on (the pacer measures the real one where presents wait).
  SDL_DisplayMode shown{};
  const int display = SDL_GetWindowDisplayIndex(game.Window);
  if (display >= 0 && SDL_GetDesktopDisplayMode(display, &shown) == 0 && shown.refresh_rate > 0)
    game.RefreshHz = shown.refresh_rate;
  if (drawing == Drawing::WaylandBuffers) {
    game.Wayland = WaylandSurface::For(game.Window);
    if (!game.Wayland) drawing = Drawing::AnyRenderer;
  }
  game.Renderer = MakeRenderer(game.Window, drawing);
  // The framebuffer is the window's own, never one that SDL would fill through OpenGL again,
  // whatever the environment asks: the puts go to the window itself, past such a texture.
  if (!game.Renderer) SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  return game;
}

SDL_Rect ScreenBounds(SDL_Window* window) {
  SDL_Rect screen{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &screen) != 0) screen = {0, 0, 0, 0};
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* d = nullptr;
  Window w = 0;
  SDL_Rect root{0, 0, 0, 0};
  if (X11Of(window, d, w) && X11ScreenSize(d, root.w, root.h)) {
    // One screen is the root window; of several monitors the window's, as far as the root still holds it.
    SDL_Rect both{0, 0, 0, 0};
    if (SDL_GetNumVideoDisplays() <= 1 || !SDL_IntersectRect(&screen, &root, &both)) return root;
    return both;
  }
#endif
  return screen;
}

namespace {

bool OnX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0;
}

// The frame a window manager put round the window of its own, as last seen: on the whole screen
// the window has none, and coming back it has none yet when it is placed.
struct Frame {
  int Top = 0, Left = 0, Bottom = 0, Right = 0;
};
Frame lastFrame;

Frame FrameOf(SDL_Window* window) {
  Frame f;
  if (SDL_GetWindowBordersSize(window, &f.Top, &f.Left, &f.Bottom, &f.Right) == 0 && f.Top + f.Left + f.Bottom + f.Right > 0)
    lastFrame = f;
  return lastFrame;
}

// The place of a window of its own, frame and all, on the screen of now.
SDL_Rect PlaceOnScreen(SDL_Window* window, SDL_Rect place) {
  const auto [top, left, bottom, right] = FrameOf(window);
  const SDL_Rect screen = ScreenBounds(window);
  if (SDL_WINDOWPOS_ISCENTERED(place.x)) place.x = screen.x + (screen.w - place.w) / 2;
  if (SDL_WINDOWPOS_ISCENTERED(place.y)) place.y = screen.y + (screen.h - place.h) / 2;
  const ScreenPlace framed{place.x - left, place.y - top, place.w + left + right, place.h + top + bottom};
  const ScreenPlace kept = KeptOnScreen(framed, {screen.x, screen.y, screen.w, screen.h});
  return {kept.X + left, kept.Y + top, place.w, place.h};
}

}  // namespace

void KeepOnScreen(SDL_Window* window) {
  if (!OnX11()) return;
  SDL_Rect place{0, 0, 0, 0};
  SDL_GetWindowPosition(window, &place.x, &place.y);
  SDL_GetWindowSize(window, &place.w, &place.h);
  const SDL_Rect kept = PlaceOnScreen(window, place);
  if (kept.x != place.x || kept.y != place.y) SDL_SetWindowPosition(window, kept.x, kept.y);
}

void ShowFullScreen(SDL_Window* window, bool fullScreen, const SDL_Rect& place) {
  if (!OnX11()) {
    SDL_SetWindowFullscreen(window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (fullScreen) return;
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowResizable(window, SDL_TRUE);
    SDL_SetWindowSize(window, place.w, place.h);
    SDL_SetWindowPosition(window, place.x, place.y);
    return;
  }
  if (fullScreen) FrameOf(window);  // the frame it leaves, for its way back
  bool windowManager = false;
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* d = nullptr;
  Window w = 0;
  windowManager = X11Of(window, d, w) && X11WindowManagerRunning(d);
  if (windowManager) X11SwitchFullScreen(d, w, fullScreen);
#endif
  if (fullScreen) {
    // Where a window manager runs, it takes the window to the whole screen itself; elsewhere the
    // window goes there as it was made. (It stays resizable: a window that is not keeps its size
    // pinned in its hints, which could hold it at the window's size.)
    if (windowManager) return;
    SDL_SetWindowBordered(window, SDL_FALSE);
    const SDL_Rect screen = ScreenBounds(window);
    SDL_SetWindowPosition(window, screen.x, screen.y);
    SDL_SetWindowSize(window, screen.w, screen.h);
    return;
  }
  SDL_SetWindowBordered(window, SDL_TRUE);
  SDL_SetWindowResizable(window, SDL_TRUE);
  const SDL_Rect shown = PlaceOnScreen(window, place);
  // SDL places the window by the frame it knows now, none yet, and the window manager puts its frame
  // at the place asked for: asked for at the frame's place, the window inside it stands at its own.
  Frame now;
  if (SDL_GetWindowBordersSize(window, &now.Top, &now.Left, &now.Bottom, &now.Right) != 0) now = {};
  SDL_SetWindowSize(window, shown.w, shown.h);
  SDL_SetWindowPosition(window, shown.x - (lastFrame.Left - now.Left), shown.y - (lastFrame.Top - now.Top));
}

Uint32 TextureFormat(SDL_Renderer* renderer, SDL_Window* window) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE))
    return SDL_PIXELFORMAT_RGB565;
  const Uint32 format = SDL_GetWindowPixelFormat(window);
  return format != SDL_PIXELFORMAT_UNKNOWN && SDL_BYTESPERPIXEL(format) == 4 ? format : Uint32(SDL_PIXELFORMAT_RGB565);
}

}  // namespace brastelon
