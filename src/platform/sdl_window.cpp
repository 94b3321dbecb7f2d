/*
 * Makes the window and chooses how pictures reach it. MakeWindow comes first, MakeRenderer draws
 * into its window, and TextureFormat then depends on which kind of renderer that turned out to be.
 * The caller owns the window and the renderer.
 */
#include "platform/sdl_window.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/embedded_assets.h"

namespace brastelon {

namespace {

// An icon that is absent or cannot be decoded is passed over, and the window goes without. SDL
// keeps its own copy, so the surface is freed here.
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
  // Comparing six letters takes in SDL's "opengl", "opengles" and "opengles2" alike.
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  // Fetched through SDL, so the program need not link OpenGL. The call needs a current context,
  // which creating the renderer has just set up.
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!name) return false;
  const std::string gl(reinterpret_cast<const char*>(name));
  return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
         gl.find("Software Rasterizer") != std::string::npos;
}

}  // namespace

SDL_Window* MakeWindow(int& refreshHz) {
  SDL_DisplayMode desktop{};
  // Without a desktop mode, 640 by 480 at 60 Hz is assumed. SDL may also give a rate of 0 for
  // unknown, which RetracePacer takes as 60.
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop = {SDL_PIXELFORMAT_RGB565, 640, 480, 60, nullptr};
  refreshHz = desktop.refresh_rate;
  SDL_Window* window = SDL_CreateWindow("Brastelon", 0, 0, desktop.w, desktop.h,
                                        SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
  if (!window) {
    std::fprintf(stderr, "Brastelon: cannot make the window: %s\n", SDL_GetError());
    return nullptr;
  }
  SetIcon(window);
  return window;
}

SDL_Renderer* MakeRenderer(SDL_Window* window) {
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer && RendersInSoftwareGl(renderer)) {
    // A GL emulated on the processor costs far more than SDL's own software renderer.
    SDL_DestroyRenderer(renderer);
    // Cleared so that the software fallback below is taken, as when no accelerated renderer could
    // be made.
    renderer = nullptr;
  }
  if (!renderer) {
    // Straight to the window's own framebuffer, not through GL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer) std::fprintf(stderr, "Brastelon: cannot make the renderer: %s\n", SDL_GetError());
  return renderer;
}

Uint32 TextureFormat(SDL_Renderer* renderer, SDL_Window* window) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE))
    return SDL_PIXELFORMAT_RGB565;
  const Uint32 format = SDL_GetWindowPixelFormat(window);
  // Only four-byte window formats are used as they are; a 16-bit, 24-bit or unknown one falls back
  // to 5-6-5, which Upload passes on unconverted.
  return format != SDL_PIXELFORMAT_UNKNOWN && SDL_BYTESPERPIXEL(format) == 4 ? format : Uint32(SDL_PIXELFORMAT_RGB565);
}

}  // namespace brastelon
