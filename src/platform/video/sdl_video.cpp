#include "platform/video/sdl_video.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace brastelon {

bool StartVideo() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    // The game takes no text, only keys by their scancodes and labels. On X11 (SDL's first
    // choice where there is an X display) the compose table that Xlib's input method reads for
    // the locale as the video starts, most of SDL's start there (10 ms and more), is left empty;
    // the player's own setting is back once the video has started. (xkbcommon, on Wayland,
    // refuses an empty table.)
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool x11 = SDL_getenv("DISPLAY") && (!asked || !*asked || std::strncmp(asked, "x11", 3) == 0);
    const char* own = std::getenv("XCOMPOSEFILE");
    const std::optional<std::string> players = own ? std::optional<std::string>(own) : std::nullopt;
    if (x11) ::setenv("XCOMPOSEFILE", "/dev/null", 1);
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (x11 && players) ::setenv("XCOMPOSEFILE", players->c_str(), 1);
    if (x11 && !players) ::unsetenv("XCOMPOSEFILE");
    if (!started) return false;
  }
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
  // Before video starts, the environment's choice decides.
  if (!driver) driver = SDL_getenv("SDL_VIDEODRIVER");
  return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

int DesktopBitsPerPixel() {
  if (!StartVideo()) return 24;
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 24;
  // Padding is not counted: XRGB8888 gives 24, not 32.
  return int(SDL_BITSPERPIXEL(desktop.format));
}

int DesktopWidth() {
  if (!StartVideo()) return 0;
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 0;
  return desktop.w;
}

}  // namespace brastelon
