// The floor for the game's costs: the least a full-screen SDL program pays to
// show an 800x600 picture at every refresh the way SDL offers it. The same
// kind of window as the game's (borderless, the desktop's size, at 0,0), SDL's
// software renderer drawing into the window's framebuffer, and one static
// frame uploaded into a streaming texture, scaled to the screen with the
// aspect kept and presented at every refresh (60 Hz, as the game's emulated
// retrace). Nothing else: no game, no sound, no change detection.
//
// Usage: brastelon_floor [SECONDS]   (runs until killed without one)
#include <SDL.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void SleepUntil(double when) {
  timespec ts{};
  ts.tv_sec = time_t(std::floor(when));
  ts.tv_nsec = long((when - std::floor(when)) * 1e9);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_DisplayMode desktop{};
  SDL_GetDesktopDisplayMode(0, &desktop);
  SDL_Window* window = SDL_CreateWindow("Brastelon floor", 0, 0, desktop.w, desktop.h, SDL_WINDOW_BORDERLESS);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  const Uint32 format = window ? SDL_GetWindowPixelFormat(window) : Uint32(SDL_PIXELFORMAT_UNKNOWN);
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, 800, 600) : nullptr;
  if (!texture) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RenderSetLogicalSize(renderer, 800, 600);
  // The static frame, a 5-6-5 picture converted once into the texture's format.
  std::vector<Uint16> picture(800 * 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) picture[std::size_t(y * 800 + x)] = Uint16(((x >> 3) << 11) | ((y >> 4) << 5) | 8);
  const int pitch = 800 * int(SDL_BYTESPERPIXEL(format));
  std::vector<Uint8> frame(std::size_t(pitch) * 600);
  SDL_ConvertPixels(800, 600, SDL_PIXELFORMAT_RGB565, picture.data(), 1600, format, frame.data(), pitch);
  const double start = Now(), period = 1.0 / 60;
  for (long n = 1;; ++n) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) return 0;
    SDL_UpdateTexture(texture, nullptr, frame.data(), pitch);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SleepUntil(start + double(n) * period);
    SDL_RenderPresent(renderer);
    if (seconds > 0 && Now() - start > seconds) break;
  }
  SDL_Quit();
  return 0;
}
