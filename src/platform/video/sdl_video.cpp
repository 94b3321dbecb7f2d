#include "platform/video/sdl_video.h"

#include <SDL.h>

#include <cstring>

namespace brastelon {

bool StartVideo() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && std::strcmp(driver, "offscreen") == 0 && !(asked && std::strcmp(asked, "offscreen") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetError("neither an X11 nor a Wayland display was found");
    return false;
  }
  return true;
}

bool HeadlessVideo() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) driver = SDL_getenv("SDL_VIDEODRIVER");
  return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

int DesktopBitsPerPixel() {
  if (!StartVideo()) return 24;
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 24;
  return int(SDL_BITSPERPIXEL(desktop.format));
}

int DesktopWidth() {
  if (!StartVideo()) return 0;
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 0;
  return desktop.w;
}

}  // namespace brastelon
