#pragma once
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/video/wayland_surface.h"

namespace brastelon {

// What decides how the picture reaches the screen, found without loading a
// graphics driver: the video driver, whether SDL's renderer was asked for by
// name (SDL_RENDER_DRIVER), and on X11 whether the server could hand OpenGL to
// a graphics card (its DRI3 or DRI2 extension with a render node in /dev/dri,
// or NVIDIA's own GLX).
struct VideoFacts {
  std::string Driver;  // "x11", "wayland", "dummy", ...
  bool RendererAsked = false;
  bool ServerDri = false;
  bool RenderNode = false;
  bool NvidiaGlx = false;
  std::string AskedRenderer;  // the name asked for
};

enum class Drawing {
  Framebuffer,    // scaled straight into the window's framebuffer; no renderer, no GL driver
  CardRenderer,   // SDL's accelerated renderer, dropped for the framebuffer when its OpenGL runs on the processor
  AnyRenderer,    // SDL's renderer as it comes (the driver has no framebuffer of its own, or it was asked for)
  WaylandBuffers, // the game's own shared-memory buffers on the window's Wayland surface; no renderer, no GL driver
};

// X11 (and the drivers without a screen) draw into the framebuffer unless a
// graphics card could take OpenGL; Wayland takes the game's own buffers; the
// others have no framebuffer SDL could fill without a renderer, so their
// renderer stays even where its OpenGL runs on the processor.
Drawing ChooseDrawing(const VideoFacts& facts);

// Whether the window is made for OpenGL from the start (SDL would make it again
// for an OpenGL renderer, losing what was set on it): an X11 window drawn by a
// renderer that may be OpenGL, not one asked for by another name.
bool WindowForOpenGl(const VideoFacts& facts, Drawing drawing);

// The game's window and how it is drawn.
struct GameWindow {
  SDL_Window* Window = nullptr;
  SDL_Renderer* Renderer = nullptr;  // null when the picture goes into the framebuffer or the Wayland buffers
  std::unique_ptr<WaylandSurface> Wayland;  // the game's buffers on the window's Wayland surface, if it takes them
  int RefreshHz = 0;                 // the window's display's, as its mode reports it; 0 when unknown
};

// The game's window: borderless full screen at the desktop's size and at 0,0
// (without a window manager a smaller window is misplaced), with the game's
// icon, and the renderer the facts call for. On X11 the window asks the
// window manager, where one runs, for full screen before it is first shown,
// so that neither waits for the other. In a window instead: one the player may
// resize, centred, at the largest whole multiple of the picture within 80 % of
// the screen (FitWindow). Window null when it cannot be made, renderer null on
// the framebuffer path or when none can be made, after a line on standard
// error. Where the Wayland surface cannot take the game's buffers, SDL's
// renderer draws as it comes.
GameWindow MakeGameWindow(bool inAWindow, int pictureW, int pictureH);

// Shows the game's window on the whole screen, as it is made, or as a window
// of its own with a frame, at this place and size, that the player may resize.
// On X11 the window manager's full-screen state is set and cleared by hand, as
// the window was made; elsewhere through SDL's own full screen. The whole
// screen is the screen's size of now (ScreenBounds); the window comes back
// centred on that screen when its place is SDL_WINDOWPOS_CENTERED, and, where
// the screen changed since it was left, back onto it (KeptOnScreen).
void ShowFullScreen(SDL_Window* window, bool fullScreen, const SDL_Rect& place);

// The bounds of the window's screen as they are now: on X11 with one screen the root window's
// size, asked of the server (SDL's display bounds stay as they were at the start when the
// screen's size changes under the game); SDL's display bounds elsewhere.
SDL_Rect ScreenBounds(SDL_Window* window);

// A window of its own that a change of the screen's size left mostly off the screen moved back
// onto it, frame and all, whole where it fits (KeptOnScreen); X11 only, where windows are placed.
void KeepOnScreen(SDL_Window* window);

// The format of the picture's texture: 5-6-5 for the graphics card, which
// converts it itself; for SDL's software renderer the window's own format, so
// that scaling the picture to the screen is a plain copy of pixels rather than
// a conversion.
Uint32 TextureFormat(SDL_Renderer* renderer, SDL_Window* window);

}  // namespace brastelon
