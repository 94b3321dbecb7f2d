// What reaches the screen: the parts of the picture that changed since the
// last shown one, scaled into the window with the aspect kept, pixel for
// pixel what SDL's own scaled copy shows, and the pointer mapped back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/drawing/missed_parts.h"
#include "platform/drawing/picture_scaler.h"
#include "platform/video/sdl_framebuffer.h"
#include "platform/video/sdl_window.h"
#include "platform/video/wayland_surface.h"
#include "platform/drawing/shown_picture.h"

namespace brastelon {
namespace {

struct Picture565 {
  int W, H;
  std::vector<uint16_t> Px;
  Picture565(int w, int h, uint16_t fill = 200) : W(w), H(h), Px(std::size_t(w) * std::size_t(h), fill) {}
  uint16_t& At(int x, int y) { return Px[std::size_t(y) * std::size_t(W) + std::size_t(x)]; }
  void Box(int x0, int y0, int x1, int y1, uint16_t v) {
    for (int y = std::max(y0, 0); y < std::min(y1, H); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, W); ++x) At(x, y) = v;
  }
};

bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

const std::vector<TRect>& Show(ShownPicture& shown, const Picture565& p) { return shown.Show(p.Px.data(), p.W, p.H, p.W); }

TEST(ShownPicture, TheWholePictureFirstThenNothingWhileNothingChanges) {
  ShownPicture shown;
  Picture565 p(800, 600);
  EXPECT_EQ(Show(shown, p), (std::vector<TRect>{{0, 0, 800, 600}}));
  EXPECT_TRUE(shown.Whole());
  EXPECT_TRUE(Show(shown, p).empty());
  EXPECT_FALSE(shown.Whole());
  shown.ShowWholeNext();  // exposed, focus back: all of it again
  EXPECT_EQ(Show(shown, p), (std::vector<TRect>{{0, 0, 800, 600}}));
  Picture565 smaller(640, 480);
  EXPECT_EQ(Show(shown, smaller), (std::vector<TRect>{{0, 0, 640, 480}}));
}

// One changed pixel anywhere, the picture's last column and row included
// (sizes that are no whole number of tiles): one rectangle, that pixel alone.
TEST(ShownPicture, OnePixelGivesThatPixelAlone) {
  for (const auto& [w, h] : {std::pair{800, 600}, std::pair{641, 483}}) {
    ShownPicture shown;
    Picture565 p(w, h);
    Show(shown, p);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, h - 1}, std::pair{w - 1, 0}, std::pair{33, h - 1},
                               std::pair{w / 2, h / 2}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y));
      p.At(x, y) ^= 0x0821;
      const auto& changes = Show(shown, p);
      ASSERT_EQ(changes.size(), 1u);
      EXPECT_EQ(changes[0], (TRect{x, y, x + 1, y + 1}));
    }
  }
}

// Frames as the game makes them: a portrait drifting on the menu, a ball and a
// paddle in a match, random specks. Every changed pixel lies in a rectangle,
// the rectangles do not overlap, stay few, and cover little more than what
// changed.
TEST(ShownPicture, EveryChangedPixelIsCoveredByFewRectangles) {
  std::mt19937 random(7);
  ShownPicture shown;
  Picture565 before(800, 600);
  Show(shown, before);
  for (int frame = 0; frame < 120; ++frame) {
    Picture565 now(800, 600);
    const int k = frame * 2;
    now.Box(k, k, k + 180, k + 230, uint16_t(0x07E0 + frame));         // the portrait
    now.Box(700 - 10 * frame % 600, 300, 729 - 10 * frame % 600, 329, 0xFFFF);  // the ball
    now.Box(767, 100 + frame, 800, 229 + frame, 0x1234);               // a paddle
    if (frame % 10 == 0)
      for (int i = 0; i < 20; ++i) now.At(int(random() % 800), int(random() % 600)) = uint16_t(random());
    const std::vector<TRect> changes = Show(shown, now);
    long changed = 0, covered = 0;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) {
        const int in = int(std::count_if(changes.begin(), changes.end(), [&](const TRect& r) { return Inside(r, x, y); }));
        ASSERT_LE(in, 1) << "overlap at " << x << "," << y << ", frame " << frame;
        if (before.At(x, y) != now.At(x, y)) {
          ++changed;
          ASSERT_EQ(in, 1) << "changed pixel " << x << "," << y << " left out, frame " << frame;
        }
      }
    for (const TRect& r : changes) covered += long(r.Right - r.Left) * (r.Bottom - r.Top);
    if (frame % 10 > 1) {  // not where specks came or went
      EXPECT_LE(changes.size(), 8u) << "frame " << frame;
      EXPECT_LE(covered, changed * 3 / 2 + 64 * 16 * 4) << "frame " << frame;
    }
    EXPECT_TRUE(Show(shown, now).empty()) << "the new picture is what is shown now";
    before = now;
  }
}

// Kept in the window's own pixels (a framebuffer with room after each row),
// the shown picture is the new picture after every Show, and the room is left alone.
TEST(ShownPicture, KeptInTheFramebufferItIsWhatTheScreenShows) {
  const int pitch = 808;
  std::vector<uint16_t> framebuffer(std::size_t(pitch) * 600, 0xABCD);
  ShownPicture shown;
  shown.KeepIn(framebuffer.data(), pitch);
  std::mt19937 random(5);
  for (int frame = 0; frame < 30; ++frame) {
    Picture565 p(800, 600);
    p.Box(frame * 3, frame * 2, frame * 3 + 180, frame * 2 + 230, uint16_t(0x07E0 + frame));
    for (int i = 0; i < 10; ++i) p.At(int(random() % 800), int(random() % 600)) = uint16_t(random());
    Show(shown, p);
    for (int y = 0; y < 600; ++y) {
      ASSERT_TRUE(std::equal(p.Px.begin() + y * 800, p.Px.begin() + (y + 1) * 800, framebuffer.begin() + y * pitch))
          << "frame " << frame << ", row " << y;
      ASSERT_EQ(framebuffer[std::size_t(y * pitch + 800)], 0xABCD) << "the room after row " << y;
    }
  }
}

// --- scaling into the window -------------------------------------------------

struct Window {
  SDL_Surface* Surface;
  explicit Window(int w, int h, Uint32 format) : Surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)) {}
  ~Window() { SDL_FreeSurface(Surface); }
  uint8_t* Pixels() const { return static_cast<uint8_t*>(Surface->pixels); }
  // A pixel's colour and alpha bits (SDL's conversion sets unused bits that no screen shows).
  uint32_t At(int x, int y) const {
    uint32_t v = 0;
    std::memcpy(&v, Pixels() + y * Surface->pitch + x * Surface->format->BytesPerPixel, Surface->format->BytesPerPixel);
    const SDL_PixelFormat* f = Surface->format;
    return v & (f->Rmask | f->Gmask | f->Bmask | f->Amask);
  }
  bool operator==(const Window& o) const {
    for (int y = 0; y < Surface->h; ++y)
      for (int x = 0; x < Surface->w; ++x)
        if (At(x, y) != o.At(x, y)) {
          ADD_FAILURE() << "first difference at " << x << "," << y << ": " << std::hex << At(x, y) << " against "
                        << o.At(x, y);
          return false;
        }
    return true;
  }
};

Picture565 Noise(int w, int h, unsigned seed) {
  std::mt19937 random(seed);
  Picture565 p(w, h);
  for (auto& px : p.Px) px = uint16_t(random());
  return p;
}

// SDL's own path: the picture as a texture of the window's format, scaled by
// the software renderer to a logical size.
void DrawWithSdl(const Picture565& p, Window& window) {
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(window.Surface);
  ASSERT_NE(r, nullptr) << SDL_GetError();
  SDL_Texture* t = SDL_CreateTexture(r, window.Surface->format->format, SDL_TEXTUREACCESS_STREAMING, p.W, p.H);
  void* pixels = nullptr;
  int pitch = 0;
  SDL_LockTexture(t, nullptr, &pixels, &pitch);
  SDL_ConvertPixels(p.W, p.H, SDL_PIXELFORMAT_RGB565, p.Px.data(), p.W * 2, window.Surface->format->format, pixels,
                    pitch);
  SDL_UnlockTexture(t);
  SDL_RenderSetLogicalSize(r, p.W, p.H);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  SDL_RenderCopy(r, t, nullptr, nullptr);
  SDL_RenderPresent(r);
  SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
}

void DrawWhole(PictureScaler& scaler, const Picture565& p, Window& window) {
  TargetFormat f;
  ASSERT_TRUE(TargetFormatFor(window.Surface->format, f));
  scaler.Set(window.Surface->w, window.Surface->h, p.W, p.H, f);
  for (const TRect& bar : scaler.Bars()) scaler.Clear(window.Pixels(), window.Surface->pitch, bar);
  scaler.Scale(p.Px.data(), p.W, {0, 0, p.W, p.H}, window.Pixels(), window.Surface->pitch);
}

struct Screen {
  int w, h, pw, ph;
};
// Screens players have, landscape and portrait, scaled up and down, 1:1.
const Screen kScreens[] = {{1920, 1080, 800, 600}, {2560, 1440, 800, 600}, {3840, 2160, 800, 600},
                           {1080, 1920, 640, 480}, {1366, 768, 640, 480},  {1280, 1024, 800, 600},
                           {800, 600, 800, 600},   {800, 600, 640, 480},   {640, 480, 800, 600},
                           {1024, 768, 640, 480},  {1600, 1200, 800, 600}, {2560, 1080, 640, 480}};

std::string Name(const Screen& s) {
  return std::to_string(s.pw) + "x" + std::to_string(s.ph) + " on " + std::to_string(s.w) + "x" + std::to_string(s.h);
}

// SDL's software renderer shrinks its copy by a pixel where the scale is no
// exact float; where its copy fills the same box, every window pixel matches.
TEST(PictureScaler, ShowsWhatSdlsScaledCopyShows) {
  for (Uint32 format : {Uint32(SDL_PIXELFORMAT_RGB888), Uint32(SDL_PIXELFORMAT_RGB565), Uint32(SDL_PIXELFORMAT_ARGB8888)}) {
    for (const Screen& s : kScreens) {
      SCOPED_TRACE(Name(s) + " " + SDL_GetPixelFormatName(format));
      const Picture565 p = Noise(s.pw, s.ph, 3);
      Window sdl(s.w, s.h, format), ours(s.w, s.h, format);
      DrawWithSdl(p, sdl);
      PictureScaler scaler;
      DrawWhole(scaler, p, ours);
      const Letterbox& box = scaler.Box();
      // SDL's copy: the logical viewport, scaled back.
      SDL_Renderer* r = SDL_CreateSoftwareRenderer(sdl.Surface);
      SDL_RenderSetLogicalSize(r, s.pw, s.ph);
      SDL_Rect viewport;
      SDL_RenderGetViewport(r, &viewport);
      float scale = 0;
      SDL_RenderGetScale(r, &scale, nullptr);
      SDL_DestroyRenderer(r);
      const bool sameBox = int(float(viewport.w) * scale) == box.W && int(float(viewport.h) * scale) == box.H;
      if (sameBox) {
        EXPECT_TRUE(ours == sdl);
      }
      // Whatever SDL's rounding, the picture's corners and centre land where SDL puts them.
      for (const auto& [x, y] : {std::pair{0, 0}, std::pair{s.pw - 1, s.ph - 1}, std::pair{s.pw / 2, s.ph / 2}}) {
        const int wx = box.X + int((float(x) + 0.5f) * box.Scale), wy = box.Y + int((float(y) + 0.5f) * box.Scale);
        EXPECT_EQ(ours.At(wx, wy), sdl.At(wx, wy)) << "picture pixel " << x << "," << y;
      }
    }
  }
}

// The 5-6-5 levels widened as SDL widens them, for every pixel value.
TEST(PictureScaler, ConvertsEveryPixelValueAsSdlDoes) {
  for (Uint32 format : {Uint32(SDL_PIXELFORMAT_RGB888), Uint32(SDL_PIXELFORMAT_BGR888), Uint32(SDL_PIXELFORMAT_ARGB8888),
                        Uint32(SDL_PIXELFORMAT_RGB565), Uint32(SDL_PIXELFORMAT_RGB555)}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    Picture565 all(256, 256);
    for (int i = 0; i < 65536; ++i) all.Px[std::size_t(i)] = uint16_t(i);
    Window sdl(256, 256, format), ours(256, 256, format);
    ASSERT_EQ(SDL_ConvertPixels(256, 256, SDL_PIXELFORMAT_RGB565, all.Px.data(), 512, format, sdl.Pixels(),
                                sdl.Surface->pitch),
              0);
    PictureScaler scaler;
    DrawWhole(scaler, all, ours);
    EXPECT_TRUE(ours == sdl);
  }
}

// Drawing only the changed rectangles over the last frame gives the window
// that drawing the whole new picture gives.
TEST(PictureScaler, ChangedPartsGiveTheWholePicturesWindow) {
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(Name(s));
    Picture565 p = Noise(s.pw, s.ph, 5);
    Window partly(s.w, s.h, SDL_PIXELFORMAT_RGB888), whole(s.w, s.h, SDL_PIXELFORMAT_RGB888);
    PictureScaler scaler;
    DrawWhole(scaler, p, partly);
    ShownPicture shown;
    Show(shown, p);
    std::mt19937 random(11);
    for (int frame = 0; frame < 6; ++frame) {
      for (int i = 0; i < 5; ++i) {  // boxes of new pixels, some at the edges
        const int x = int(random() % unsigned(s.pw)) - 20, y = int(random() % unsigned(s.ph)) - 20;
        p.Box(x, y, x + int(random() % 90), y + int(random() % 90), uint16_t(random()));
      }
      for (const TRect& r : Show(shown, p)) scaler.Scale(p.Px.data(), p.W, r, partly.Pixels(), partly.Surface->pitch);
    }
    PictureScaler fresh;
    DrawWhole(fresh, p, whole);
    EXPECT_TRUE(partly == whole);
  }
}

// A window of its own: the largest whole multiple of the picture within 80 % of the screen.
TEST(FitWindow, TheLargestWholeMultipleWithinMostOfTheScreen) {
  struct Case {
    int screenW, screenH, pictureW, pictureH;
    WindowSize window;
  };
  const Case cases[] = {
      {1920, 1080, 640, 480, {640, 480}},     // twice would be 960 high, over 864
      {1920, 1080, 800, 600, {800, 600}},
      {2560, 1440, 640, 480, {1280, 960}},
      {3840, 2160, 640, 480, {1920, 1440}},
      {3840, 2160, 800, 600, {1600, 1200}},
      {3200, 2400, 640, 480, {2560, 1920}},   // exactly 80 % is within it
      {3199, 2400, 640, 480, {1920, 1440}},   // a pixel short of it is not
      {1080, 1920, 800, 600, {800, 600}},     // a screen on its side
      {1024, 768, 800, 600, {800, 600}},
      // Where not even the picture fits, the largest of its shape that does.
      {800, 600, 800, 600, {640, 480}},
      {640, 480, 800, 600, {512, 384}},
      {600, 1000, 800, 600, {480, 360}},
      {1000, 500, 800, 600, {533, 400}},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(FitWindow(c.screenW, c.screenH, c.pictureW, c.pictureH) == c.window)
        << c.pictureW << "x" << c.pictureH << " on " << c.screenW << "x" << c.screenH << ": "
        << FitWindow(c.screenW, c.screenH, c.pictureW, c.pictureH).W << "x"
        << FitWindow(c.screenW, c.screenH, c.pictureW, c.pictureH).H;
}

// A window of its own after the screen changed under it: left alone while half of it or more is on
// the screen, otherwise brought back the least way, whole where it fits.
TEST(KeptOnScreen, AWindowMostlyOffTheScreenComesBackWholeWhereItFits) {
  struct Case {
    ScreenPlace window, screen, kept;
  };
  const ScreenPlace small{0, 0, 800, 600};
  const Case cases[] = {
      {{641, 316, 640, 480}, small, {160, 120, 640, 480}},        // 1920x1080 shrunk to 800x600: 15 % was on it
      {{640, 300, 640, 480}, {0, 0, 1024, 768}, {640, 300, 640, 480}},  // 58 % on it: left where the player put it
      {{100, 100, 640, 480}, small, {100, 100, 640, 480}},        // whole on it
      {{480, 0, 640, 480}, small, {480, 0, 640, 480}},            // exactly half is on it: left
      {{481, 0, 640, 480}, small, {160, 0, 640, 480}},            // a column less: moved across only
      {{0, 361, 640, 480}, small, {0, 120, 640, 480}},            // moved up only
      {{-600, -400, 640, 480}, small, {0, 0, 640, 480}},          // off the top left
      {{5000, 5000, 640, 480}, small, {160, 120, 640, 480}},      // nowhere near it
      {{700, 0, 1280, 960}, small, {0, 0, 1280, 960}},            // larger than the screen: its top left at the screen's
      {{1600, 200, 640, 480}, {1920, 0, 1280, 1024}, {1600, 200, 640, 480}},  // half on a second monitor
      {{100, 100, 640, 480}, {1920, 0, 1280, 1024}, {1920, 100, 640, 480}},   // left on the other one
      {{100, 100, 0, 0}, small, {100, 100, 0, 0}},                // no size yet: as it is
  };
  for (const Case& c : cases) {
    const ScreenPlace kept = KeptOnScreen(c.window, c.screen);
    EXPECT_TRUE(kept == c.kept) << c.window.X << "," << c.window.Y << " " << c.window.W << "x" << c.window.H << " on "
                                << c.screen.X << "," << c.screen.Y << " " << c.screen.W << "x" << c.screen.H << ": "
                                << kept.X << "," << kept.Y;
  }
}

// The pointer maps back as SDL maps a window point to its logical size.
TEST(PictureScaler, WindowPointsMapToThePictureAsSdlMapsThem) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();  // the dummy driver: no screen needed
  for (const Screen& s : kScreens) {
    SCOPED_TRACE(Name(s));
    SDL_Window* window = SDL_CreateWindow("", 0, 0, s.w, s.h, 0);
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    SDL_RenderSetLogicalSize(r, s.pw, s.ph);
    const Letterbox box = FitPicture(s.w, s.h, s.pw, s.ph);
    for (int wy = 0; wy < s.h; wy += 37)
      for (int wx = 0; wx < s.w; wx += 29) {
        float sx = 0, sy = 0, ox = 0, oy = 0;
        SDL_RenderWindowToLogical(r, wx, wy, &sx, &sy);
        WindowToPicture(box, wx, wy, ox, oy);
        ASSERT_EQ(std::floor(ox), std::floor(sx)) << wx << "," << wy;
        ASSERT_EQ(std::floor(oy), std::floor(sy)) << wx << "," << wy;
      }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A Wayland buffer shown again gets what it missed from the one shown last,
// but not where the frame about to go up draws anyway: a pixel is copied
// where some missed part holds it and no part drawn anew does, nowhere else.
TEST(MissedParts, CopiedWhereNothingIsDrawnAnew) {
  struct Case {
    const char* name;
    std::vector<TRect> missed, drawnAnew;
  };
  const std::vector<Case> cases = {
      {"nothing missed", {}, {{0, 0, 12, 10}}},
      {"nothing drawn anew", {{1, 1, 5, 4}, {7, 2, 12, 9}}, {}},
      {"a sprite moved by two pixels", {{2, 2, 7, 7}}, {{4, 3, 9, 8}}},
      {"drawn anew covers it whole", {{3, 3, 6, 6}}, {{0, 0, 12, 10}}},
      {"missed parts overlapping", {{0, 0, 6, 6}, {3, 3, 9, 9}, {4, 1, 5, 8}}, {{5, 0, 6, 10}}},
      {"drawn anew splits a row in three", {{0, 4, 12, 6}}, {{2, 0, 4, 10}, {6, 5, 8, 10}, {7, 0, 9, 3}}},
      {"gaps of one pixel between parts drawn anew", {{0, 0, 6, 3}}, {{1, 0, 3, 3}, {4, 1, 5, 2}}},
      {"touching and empty parts", {{0, 0, 4, 2}, {4, 0, 8, 2}, {5, 5, 5, 9}}, {{3, 1, 5, 2}, {9, 9, 9, 9}}},
  };
  constexpr int W = 12, H = 10, pitch = W * 4 + 8;  // rows with room beyond them
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> from(size_t(pitch) * H), to(size_t(pitch) * H, 0);
    for (size_t i = 0; i < from.size(); ++i) from[i] = uint8_t(1 + i % 251);
    CopyMissedParts(to.data(), from.data(), pitch, 4, c.missed, c.drawnAnew);
    auto inside = [](const std::vector<TRect>& rects, int x, int y) {
      return std::any_of(rects.begin(), rects.end(),
                         [&](const TRect& r) { return r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom; });
    };
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < pitch / 4; ++x) {
        const bool copied = x < W && inside(c.missed, x, y) && !inside(c.drawnAnew, x, y);
        const size_t at = size_t(y) * pitch + size_t(x) * 4;
        for (int b = 0; b < 4; ++b)
          ASSERT_EQ(to[at + b], copied ? from[at + b] : 0) << "pixel " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace brastelon

namespace brastelon {
namespace {

// How the picture reaches the screen, decided without loading a graphics driver.
TEST(ChooseDrawing, TheFramebufferWhereOpenGlWouldRunOnTheProcessor) {
  struct Case {
    const char* what;
    VideoFacts facts;
    Drawing drawing;
    bool openGlWindow;
  };
  const Case cases[] = {
      {"Xvfb: no DRI", {"x11", false, false, true, false, ""}, Drawing::Framebuffer, false},
      {"X server without DRI, no render node", {"x11", false, false, false, false, ""}, Drawing::Framebuffer, false},
      {"DRI but no render node (a display-only driver)", {"x11", false, true, false, false, ""}, Drawing::Framebuffer,
       false},
      {"a graphics card with Mesa", {"x11", false, true, true, false, ""}, Drawing::CardRenderer, true},
      {"NVIDIA's own driver", {"x11", false, false, false, true, ""}, Drawing::CardRenderer, true},
      {"OpenGL asked for by name", {"x11", true, false, false, false, "opengl"}, Drawing::AnyRenderer, true},
      {"SDL's software renderer asked for", {"x11", true, true, true, false, "software"}, Drawing::AnyRenderer, false},
      {"Wayland: the game's own buffers", {"wayland", false, false, false, false, ""}, Drawing::WaylandBuffers, false},
      {"Wayland, a renderer asked for", {"wayland", true, false, false, false, "opengl"}, Drawing::AnyRenderer, false},
      {"the console's KMS driver", {"kmsdrm", false, false, true, false, ""}, Drawing::AnyRenderer, false},
      {"no screen at all", {"dummy", false, false, false, false, ""}, Drawing::Framebuffer, false},
      {"off the screen", {"offscreen", false, false, false, false, ""}, Drawing::Framebuffer, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(int(ChooseDrawing(c.facts)), int(c.drawing)) << c.what;
    EXPECT_EQ(WindowForOpenGl(c.facts, ChooseDrawing(c.facts)), c.openGlWindow) << c.what;
  }
}

}  // namespace
}  // namespace brastelon

namespace brastelon {
namespace {

// The buffer a Wayland frame is drawn into: never one the compositor holds,
// never the one shown last; of the others the one that missed the least.
TEST(ChooseBuffer, NeverOneTheCompositorHoldsNorTheFront) {
  struct Case {
    const char* what;
    std::vector<BufferState> buffers;
    int chosen;
  };
  const Case cases[] = {
      {"the first frame: none shown yet", {{false, false, 0}, {false, false, 0}, {false, false, 0}}, 0},
      {"the front released, the others free", {{false, true, 0}, {false, false, 900}, {false, false, 300}}, 2},
      {"the one that missed least is held", {{false, true, 0}, {true, false, 10}, {false, false, 5000}}, 2},
      {"all but the front held", {{true, false, 10}, {false, true, 0}, {true, false, 20}}, -1},
      {"every one held", {{true, false, 0}, {true, true, 0}, {true, false, 0}}, -1},
      {"the front missed nothing, yet it is the front", {{false, false, 64}, {false, true, 0}, {true, false, 0}}, 0},
      {"a tie: the first of them", {{false, false, 40}, {false, false, 40}, {false, true, 0}}, 0},
      {"held though it missed nothing", {{true, false, 0}, {false, false, 7}, {false, true, 0}}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseBuffer(c.buffers), c.chosen) << c.what;
}

}  // namespace
}  // namespace brastelon
