// The drawing's shortcuts (a fill that the background covers left out, the
// score text kept until it changes) change no shown pixel: the same play
// drawn with them and without shows the same frames, pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/pixel_rows.h"
#include "platform/surface.h"
#include "support/game.h"

namespace brastelon {
namespace {

using testing::Game;
using testing::GameOptions;
namespace vk = testing::vk;

struct ShortcutsOff {
  ShortcutsOff() { SetDrawingShortcuts(false); }
  ~ShortcutsOff() { SetDrawingShortcuts(true); }
};

uint64_t Digest(const std::vector<uint16_t>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (uint16_t p : pixels) h = (h ^ p) * 1099511628211ull;
  return h;
}

struct Play {
  std::vector<uint64_t> Frames;
  int32_t Points = 0;
};

// The menus with the pointer running over the rows, a one-player match long
// enough for the computer to score, the options screen, and back.
Play PlayThrough(const std::string& config, int wallpaperW, int wallpaperH) {
  GameOptions options;
  options.config = config;
  options.wallpaperWidth = wallpaperW;
  options.wallpaperHeight = wallpaperH;
  Game g(std::move(options));
  EXPECT_TRUE(g.Started);
  Play play;
  auto frame = [&] {
    g.Frame();
    play.Frames.push_back(Digest(g.Screen.LastShown));
  };
  for (int i = 0; i < 90; ++i) {
    g.Screen.Cursor = {300 + i, 150 + i * 2};
    frame();
  }
  g.Click(5, 190);  // one player
  g.Hold({vk::W});  // the left paddle out of the ball's way
  for (int i = 0; i < 400; ++i) frame();
  g.Release();
  g.Hold({vk::Escape});
  frame();
  g.Release();
  frame();
  g.Click(5, 230);  // options
  for (int i = 0; i < 40; ++i) {
    g.Screen.Cursor = {200, 190 + i * 3};
    frame();
  }
  play.Points = g.S().Player1.Score + g.S().Player2.Score;
  return play;
}

TEST(DrawingShortcuts, ChangeNoShownPixel) {
  struct Case {
    const char* what;
    std::string config;
    int w, h;
  };
  const Case cases[] = {
      {"a small wallpaper: the field's fill shows around it", "", 64, 48},
      {"a wallpaper just the picture's size", "[options]\r\nresolution=1\r\n", 800, 600},
      {"a wallpaper larger than the picture", "", 1000, 700},
      {"a wallpaper as wide as the picture, not as high", "[options]\r\nresolution=1\r\n", 800, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Play with = PlayThrough(c.config, c.w, c.h);
    Play without;
    {
      ShortcutsOff off;
      without = PlayThrough(c.config, c.w, c.h);
    }
    EXPECT_GT(with.Points, 0) << "a point, so the score text changed";
    ASSERT_EQ(with.Frames.size(), without.Frames.size());
    for (std::size_t i = 0; i < with.Frames.size(); ++i) ASSERT_EQ(with.Frames[i], without.Frames[i]) << "frame " << i;
  }
}

// The highlight's mix, for every pixel value beneath and several picture
// colours and alphas, against the rule written out.
TEST(DrawingShortcuts, BlendedRowFollowsTheMixingRule) {
  std::vector<uint16_t> below(65536), src(65536), dst(65536);
  for (int i = 0; i < 65536; ++i) below[std::size_t(i)] = uint16_t(i);
  std::mt19937 random(3);
  for (int alpha : {0, 1, 100, 155, 254, 255}) {
    for (uint16_t colour : {uint16_t(0x06DF), uint16_t(0x0000), uint16_t(0xFFFF), uint16_t(0xF81F), uint16_t(random())}) {
      dst = below;
      src.assign(src.size(), colour);
      BlendRow(dst.data(), src.data(), int(dst.size()), alpha);
      for (int i = 0; i < 65536; ++i) {
        const PixelChannels s = From565(colour), d = From565(uint16_t(i));
        const int r = (s.R * alpha + d.R * (255 - alpha)) / 256;
        const int g = (s.G * alpha + d.G * (255 - alpha)) / 256;
        const int b = d.B + int(std::floor((s.B - d.B) * alpha / 256.0));
        ASSERT_EQ(dst[std::size_t(i)], To565(uint8_t(r), uint8_t(g), uint8_t(b)))
            << "alpha " << alpha << ", colour " << colour << " over " << i;
      }
    }
  }
}

}  // namespace
}  // namespace brastelon
