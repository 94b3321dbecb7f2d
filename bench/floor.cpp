// The floor for the game's costs: the least a full-screen SDL program pays to
// show an 800x600 picture at every refresh the way SDL offers it. The same
// kind of window as the game's (borderless, the desktop's size, at 0,0), SDL's
// software renderer drawing into the window's framebuffer, and one static
// frame uploaded into a streaming texture, scaled to the screen with the
// aspect kept and presented at every refresh (60 Hz, as the game's emulated
// retrace); on Wayland, where SDL has no framebuffer, SDL's own renderer.
// Nothing else: no game, no sound, no change detection.
//
// With --paddle it is the floor for the time from a key to the screen: at
// each refresh it first waits for the retrace, then reads the keyboard, moves
// a paddle of the game's size and place (W up, S down, 10 pixels a frame) on
// the match field's colour, draws and presents, as soon as it can.
//
// With --start it is the floor for the time from the start to the first
// picture: the picture is the main menu's plain colour (the raw 5-6-5 value
// 200, what a look at the screen waits for), presented as soon as it is made.
//
// With --ball it is the floor for a match's pace: at each refresh a ball of the game's size
// (29x29) on the match field's colour goes 10 pixels left, across the field and again, as a
// match goes one step a refresh; the pace tests follow it as they follow the game's ball.
//
// Usage: brastelon_floor [--paddle | --start | --ball] [SECONDS]   (runs until killed without SECONDS)
#include <SDL.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The picture's pixels, from a 5-6-5 one, into the texture's format.
std::vector<Uint8> Converted(const std::vector<Uint16>& picture, Uint32 format) {
  std::vector<Uint8> frame(picture.size() * std::size_t(SDL_BYTESPERPIXEL(format)));
  SDL_ConvertPixels(800, 600, SDL_PIXELFORMAT_RGB565, picture.data(), 1600, format, frame.data(),
                    800 * int(SDL_BYTESPERPIXEL(format)));
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  const bool paddle = argc > 1 && std::strcmp(argv[1], "--paddle") == 0;
  const bool start = argc > 1 && std::strcmp(argv[1], "--start") == 0;
  const bool ball = argc > 1 && std::strcmp(argv[1], "--ball") == 0;
  if (paddle || start || ball) --argc, ++argv;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  // SDL's Wayland driver has no framebuffer of its own: its renderer as it comes
  // (OpenGL, on the processor where there is no graphics card), full screen as the game.
  const bool wayland = std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0;
  if (!wayland) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_DisplayMode desktop{};
  SDL_GetDesktopDisplayMode(0, &desktop);
  SDL_Window* window = SDL_CreateWindow("Brastelon floor", 0, 0, desktop.w, desktop.h,
                                        SDL_WINDOW_BORDERLESS | (wayland ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, wayland ? 0 : SDL_RENDERER_SOFTWARE) : nullptr;
  const Uint32 format = window ? SDL_GetWindowPixelFormat(window) : Uint32(SDL_PIXELFORMAT_UNKNOWN);
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, 800, 600) : nullptr;
  if (!texture) {
    std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RenderSetLogicalSize(renderer, 800, 600);
  // The static frame, a 5-6-5 picture converted once into the texture's format;
  // with a paddle, the field and the paddle, each converted once.
  const int bytes = SDL_BYTESPERPIXEL(format);
  std::vector<Uint16> picture(800 * 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      picture[std::size_t(y * 800 + x)] = paddle || start || ball ? Uint16(200) : Uint16(((x >> 3) << 11) | ((y >> 4) << 5) | 8);
  std::vector<Uint8> frame = Converted(picture, format);
  const std::vector<Uint8> field = frame;
  const std::vector<Uint8> white = paddle || ball ? Converted(std::vector<Uint16>(800 * 600, 0xFFFF), format) : field;
  constexpr int kPaddleW = 33, kPaddleH = 129, kStep = 10;
  int paddleY = 300 - kPaddleH / 2;
  constexpr int kBall = 29, kBallY = 300, kBallRight = 730, kBallLeft = 40;
  int ballX = kBallRight;
  const double begin = Now(), period = 1.0 / 60;
  for (long n = 1;; ++n) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) return 0;
    if (paddle) {
      SleepUntil(begin + double(n) * period);
      SDL_PumpEvents();
      const Uint8* keys = SDL_GetKeyboardState(nullptr);
      const int from = paddleY;
      paddleY += (keys[SDL_SCANCODE_S] ? kStep : 0) - (keys[SDL_SCANCODE_W] ? kStep : 0);
      paddleY = paddleY < 0 ? 0 : paddleY > 600 - kPaddleH ? 600 - kPaddleH : paddleY;
      const auto row = [&](const std::vector<Uint8>& colour, int y) {
        std::memcpy(&frame[std::size_t(y * 800 * bytes)], &colour[std::size_t(y * 800 * bytes)], std::size_t(kPaddleW * bytes));
      };
      for (int y = from; y < from + kPaddleH; ++y) row(field, y);
      for (int y = paddleY; y < paddleY + kPaddleH; ++y) row(white, y);
    }
    if (ball) {
      const auto rows = [&](const std::vector<Uint8>& colour, int x) {
        for (int y = kBallY; y < kBallY + kBall; ++y) {
          const std::size_t at = std::size_t((y * 800 + x) * bytes);
          std::memcpy(&frame[at], &colour[at], std::size_t(kBall * bytes));
        }
      };
      rows(field, ballX);
      ballX = ballX - kStep < kBallLeft ? kBallRight : ballX - kStep;
      rows(white, ballX);
    }
    SDL_UpdateTexture(texture, nullptr, frame.data(), 800 * bytes);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    if (!paddle && !(start && n == 1)) SleepUntil(begin + double(n) * period);
    SDL_RenderPresent(renderer);
    if (seconds > 0 && Now() - begin > seconds) break;
  }
  SDL_Quit();
  return 0;
}
