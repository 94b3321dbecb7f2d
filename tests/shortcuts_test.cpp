// The drawing's shortcuts (a fill or a copy into tiles that hold it already or
// that the background covers, the score text kept until it changes, tiles
// known unchanged left uncompared) change no shown pixel: the same play drawn
// with them and without shows the same frames, pixel for pixel, and the parts
// found changed, put on the last frame, give the new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/drawing/pixel_rows.h"
#include "platform/drawing/surface.h"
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
  int Missed = 0;  // frames whose changed parts, put on the last one, did not give them
};

// Whether the screen, which got only the parts found changed, shows the picture.
bool ShowsThePicture(const testing::FakeScreen& screen, const Surface& picture) {
  const auto w = std::ptrdiff_t(picture.Width());
  for (int y = 0; y < picture.Height(); ++y)
    if (!std::equal(picture.Row(y), picture.Row(y) + w, screen.LastShown.begin() + y * w)) return false;
  return true;
}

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
    play.Missed += !ShowsThePicture(g.Screen, *g.Form->DXDraw1.GetSurface());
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
    EXPECT_EQ(with.Missed, 0) << "frames whose changes were not all found";
    EXPECT_EQ(without.Missed, 0) << "frames whose changes were not all found, every tile compared";
    ASSERT_EQ(with.Frames.size(), without.Frames.size());
    for (std::size_t i = 0; i < with.Frames.size(); ++i) ASSERT_EQ(with.Frames[i], without.Frames[i]) << "frame " << i;
  }
}

// Random drawing of every kind the surfaces know (fills, opaque and keyed
// copies whole and clipped, often at the same places frame after frame, mixes,
// rows written directly): frame after frame the picture equals the one drawn
// without shortcuts, and the parts found changed, put on the last frame, give it.
TEST(DrawingShortcuts, RandomDrawingKeepsEveryFrameExact) {
  std::mt19937 random(17);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  std::vector<std::unique_ptr<Surface>> sources;
  for (int i = 0; i < 5; ++i) {
    auto s = std::make_unique<Surface>(8 + pick(300), 8 + pick(200));
    for (int y = 0; y < s->Height(); ++y)
      for (int x = 0; x < s->Width(); ++x) s->SetPixel(x, y, uint16_t(pick(4) == 0 ? 0xF800 : random()));
    if (i % 2) s->SetColorKey(0xF800);
    sources.push_back(std::move(s));
  }
  Surface fast(200, 150), plain(200, 150);
  testing::FakeScreen screen;
  int missed = 0;
  struct Op {
    int kind, source, x, y, value;
  };
  std::vector<Op> frame;  // frames repeat with small changes, as the game's do
  for (int f = 0; f < 400; ++f) {
    if (f % 20 == 0 || frame.empty()) {
      frame.clear();
      frame.push_back({0, 0, 0, 0, pick(3) == 0 ? pick(65536) : 200});
      for (int i = 0, n = 1 + pick(6); i < n; ++i) frame.push_back({1 + pick(4), pick(5), pick(260) - 40, pick(200) - 40, pick(256)});
    } else {
      Op& moved = frame[std::size_t(1 + pick(int(frame.size()) - 1))];
      moved.x += pick(5) - 2;
      moved.y += pick(5) - 2;
    }
    for (bool shortcuts : {true, false}) {
      SetDrawingShortcuts(shortcuts);
      Surface& s = shortcuts ? fast : plain;
      for (const Op& op : frame) {
        const Surface& src = *sources[std::size_t(op.source)];
        switch (op.kind) {
          case 0: s.Fill(uint16_t(op.value)); break;
          case 1:
          case 2: src.DrawTo(s, op.x, op.y); break;
          case 3: src.DrawBlendedTo(s, TRect{op.x, op.y, op.x + 70, op.y + 20}, op.value); break;
          case 4: {  // a row written as the canvas writes its text
            const int y = std::clamp(op.y, 0, s.Height() - 1);
            uint16_t* row = s.Row(y);
            for (int x = std::max(op.x, 0); x < std::min(op.x + 40, s.Width()); ++x) row[x] = uint16_t(op.value * 257);
            break;
          }
        }
      }
    }
    SetDrawingShortcuts(true);
    const Surface& shown = fast;  // read only: what the drawing knows of its tiles stays
    screen.Present(shown);
    missed += !ShowsThePicture(screen, shown);
    for (int y = 0; y < shown.Height(); ++y)
      ASSERT_TRUE(std::equal(shown.Row(y), shown.Row(y) + shown.Width(), plain.Row(y))) << "frame " << f << ", row " << y;
  }
  EXPECT_EQ(missed, 0) << "frames whose changes were not all found";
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

// The check of the shortcuts stops the program at the first tile they leave
// alone that does not hold what they took it for: pixels written past what the
// drawing knows (as a digest that misses a parameter would leave them), in a
// tile whose next drawing is known to leave it as it is, or in a tile known to
// hold what was shown. Unchecked, the same drawing goes through unseen.
TEST(ShortcutChecks, StopAtTheFirstTileThatMisses) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    std::function<void()> draw;
    const char* message;
  };
  const Case cases[] = {
      {"a fill over a tile known to hold it",
       [] {
         Surface s(64, 32);
         s.Fill(5);
         (void)std::as_const(s).Row(0);
         s.PaintRow(3)[40] = 7;  // unknown to the drawing
         s.Fill(5);
         (void)std::as_const(s).Row(0);
       },
       "pixel 40,3 was known to be left as it is by its drawing, yet it would show 0007 there, not 0005"},
      {"a painted tile known to hold what was shown",
       [] {
         Surface s(64, 32);
         testing::FakeScreen screen;
         for (const uint16_t value : {uint16_t(7), uint16_t(9)}) {  // the same digest for two different drawings
           s.Fill(5);
           s.Paint({33, 2, 40, 4}, 1234);
           for (int y = 2; y < 4; ++y) std::fill(s.PaintRow(y) + 33, s.PaintRow(y) + 40, value);
           screen.Present(s);
         }
       },
       "pixel 33,2 was known to hold what was shown, yet it would show 0007 there, not 0009"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool checking = ShortcutChecks();  // on where the environment asks
    SetShortcutChecks(false);
    c.draw();  // unchecked: unseen
    SetShortcutChecks(checking);
    EXPECT_DEATH(
        {
          SetShortcutChecks(true);
          c.draw();
        },
        c.message);
  }
}

}  // namespace
}  // namespace brastelon
