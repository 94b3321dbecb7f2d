// The main menu, the options screen and what a click on them does, through
// the real form: pixels as shown, the game state and the hit sound as heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "platform/audio/mixer.h"
#include "support/game.h"
#include "support/speakers.h"

namespace brastelon {
namespace {

using testing::Game;
using testing::GameOptions;
using testing::Level;
using testing::SpeakerOutput;
using testing::Speakers;

constexpr uint16_t kFill = 0x00C8;  // the menus' plain colour
constexpr uint16_t kBand = 0x0475;  // the highlight over the plain colour: red 0, green 35, blue 21
constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kBlack = 0x0000;

// A game on the hand-pumped sound card, at the main menu, the pointer far from every row.
class Menus : public ::testing::Test {
 protected:
  void Start(const std::string& config = "") {
    g.reset();
    GameOptions options;
    options.config = config;
    options.audio = std::make_unique<SpeakerOutput>(speakers);
    g = std::make_unique<Game>(std::move(options));
    ASSERT_TRUE(g->Started);
    g->Screen.Cursor = {600, 400};
  }
  void SetUp() override { Start(); }

  GameState& S() { return g->S(); }
  TWaveCollectionItem& Boom() { return g->Form->DXWaveList1.Items.Find("boom"); }
  std::size_t Plays() { return Boom().VoiceCount(); }  // each play not yet heard to its end starts a voice
  // Plays out everything started so far.
  Level Heard() { return testing::PlayOut(speakers, Boom().Wave().Frames() + 16); }
  int RecordedPeak() {
    int peak = 0;
    for (std::int16_t s : Boom().Wave().Samples) peak = std::max(peak, std::abs(int(s)));
    return peak;
  }

  // Whether the shown picture holds the item's top 20 pixel rows, the part
  // of a caption that the next row's caption never covers, with its top-left
  // corner at (x, y): every pixel of the item that is not its key colour, as
  // far as it lies on the screen.
  bool DrawnAt(const char* name, int x, int y) {
    const auto& item = g->Form->DXImageList1.Items.Find(name);
    const Picture& p = item.Picture;
    const TColor k = item.TransparentColor;
    const uint16_t key = To565(GetRValue(k), GetGValue(k), GetBValue(k));
    for (int py = 0; py < std::min(p.Height, 20); ++py)
      for (int px = 0; px < p.Width; ++px) {
        const uint8_t* c = &p.Rgb[3 * (std::size_t(py) * std::size_t(p.Width) + std::size_t(px))];
        const uint16_t pixel = To565(c[0], c[1], c[2]);
        const int sx = x + px, sy = y + py;
        if ((item.Transparent && pixel == key) || sx < 0 || sy < 0 || sx >= g->W() || sy >= g->H()) continue;
        if (g->Shown(sx, sy) != pixel) return false;
      }
    return true;
  }

  Speakers speakers;
  std::unique_ptr<Game> g;
};

// --- the rows --------------------------------------------------------------------------

struct RowCase {
  int y;
  int mainRow;     // the main menu's row at this Y, 0 for none
  int optionsRow;  // the options screen's row
};

// Both bounds of every band lie on no row.
constexpr RowCase kRowCases[] = {
    {179, 0, 0}, {180, 0, 0}, {181, 1, 0}, {199, 1, 0}, {200, 0, 0}, {201, 2, 1}, {219, 2, 1},
    {220, 0, 0}, {221, 3, 2}, {239, 3, 2}, {240, 0, 0}, {241, 4, 3}, {259, 4, 3}, {260, 0, 0},
    {261, 0, 4}, {279, 0, 4}, {280, 0, 0}, {281, 0, 5}, {299, 0, 5}, {300, 0, 0}, {301, 0, 0},
};

struct Band {
  int top, bottom;
};
constexpr Band kMainBands[] = {{180, 200}, {200, 220}, {220, 240}, {240, 260}};
constexpr Band kOptionsBands[] = {{200, 220}, {220, 240}, {240, 260}, {260, 280}, {280, 300}};

// What a click leaves behind, in the terms of the screens.
struct Outcome {
  int screen, playMode, width, sound3D, barRight;
  std::size_t plays;
  bool closed;
  bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{screen " << o.screen << ", mode " << o.playMode << ", W " << o.width << ", 3d " << o.sound3D
            << ", bar " << o.barRight << ", plays " << o.plays << ", closed " << o.closed << "}";
}

TEST_F(Menus, RowsMarkAndTakeClicksInsideTheirBandsOnly) {
  // The play mode starts as neither mode, so that both rows that set it show.
  constexpr int kUnset = 7;
  // By row, 0 for a click on no row. Clicks come at X 400, over the volume bar.
  const Outcome mainOutcome[] = {
      {1, kUnset, 640, 1, 450, 0, false}, {0, 0, 640, 1, 450, 0, false},     {0, 1, 640, 1, 450, 0, false},
      {2, kUnset, 640, 1, 450, 0, false}, {1, kUnset, 640, 1, 450, 0, true},
  };
  const Outcome optionsOutcome[] = {
      {2, kUnset, 640, 1, 450, 0, false}, {2, kUnset, 800, 1, 450, 0, false}, {2, kUnset, 640, 1, 400, 1, false},
      {2, kUnset, 640, 0, 450, 1, false}, {2, kUnset, 640, 1, 450, 0, false}, {1, kUnset, 640, 1, 450, 0, false},
  };
  for (const RowCase& c : kRowCases) {
    for (const int screen : {kMainMenuScreen, kOptionsScreen}) {
      SCOPED_TRACE("Y " + std::to_string(c.y) + " on screen " + std::to_string(screen));
      Start();
      S().GameScreen = uint8_t(screen);
      S().PlayMode = kUnset;
      const int row = screen == kMainMenuScreen ? c.mainRow : c.optionsRow;
      // The band: the highlight over the plain colour across the whole width, on the row's 20 pixel rows.
      g->Screen.Cursor = {400, c.y};
      g->Frame();
      int band = 0;
      const std::span<const Band> bands = screen == kMainMenuScreen ? std::span<const Band>(kMainBands) : kOptionsBands;
      for (const Band& b : bands) {
        ++band;
        const uint16_t expected = band == row ? kBand : kFill;
        for (int y = b.top; y < b.bottom; ++y)
          for (int x : {0, 639}) ASSERT_EQ(g->Shown(x, y), expected) << "band " << band << " at " << x << "," << y;
      }
      // The click.
      g->Click(400, c.y);
      const Outcome after{S().GameScreen, S().PlayMode, g->W(), S().Sound3D, S().VolumeBar.Right, Plays(),
                          g->Form->Closed()};
      EXPECT_EQ(after, screen == kMainMenuScreen ? mainOutcome[row] : optionsOutcome[row]);
      EXPECT_EQ(S().CursorPos, (TPoint{400, c.y}));
    }
  }
}

// --- drawing ---------------------------------------------------------------------------

TEST_F(Menus, CaptionsStandWhereTheirWidthsPutThem) {
  struct Placed {
    int screen;
    const char* item;
    int x640, x800, y;
  };
  constexpr Placed kPlaced[] = {
      {kMainMenuScreen, "brastelon", 83, 163, 100}, {kMainMenuScreen, "one_player", 120, 200, 180},
      {kMainMenuScreen, "two_player", 120, 200, 200}, {kMainMenuScreen, "options", 120, 200, 220},
      {kMainMenuScreen, "exit_1", 120, 200, 240},    {kMainMenuScreen, "kesto_1", 94, 174, 300},
      {kOptionsScreen, "options", 120, 200, 100},    {kOptionsScreen, "resolution", -93, -67, 200},
      {kOptionsScreen, "volume", -93, -67, 220},     {kOptionsScreen, "3d_sound", -93, -67, 240},
      {kOptionsScreen, "inerse", 120, 200, 260},     {kOptionsScreen, "back", 120, 200, 280},
  };
  for (const int resolution : {0, 1}) {
    // 640x480 with panning on, 800x600 with it off.
    Start("[options]\r\nresolution=" + std::to_string(resolution) + "\r\n3d_sound=" + std::to_string(1 - resolution) +
          "\r\n");
    for (const int screen : {kMainMenuScreen, kOptionsScreen}) {
      S().GameScreen = uint8_t(screen);
      g->Frame();
      for (const Placed& p : kPlaced) {
        if (p.screen != screen) continue;
        const int x = resolution == 0 ? p.x640 : p.x800;
        SCOPED_TRACE(std::string(p.item) + " at W " + std::to_string(g->W()));
        EXPECT_TRUE(DrawnAt(p.item, x, p.y));
        EXPECT_FALSE(DrawnAt(p.item, x - 1, p.y));
        EXPECT_FALSE(DrawnAt(p.item, x + 1, p.y));
      }
      if (screen == kOptionsScreen) {
        EXPECT_TRUE(DrawnAt(resolution == 0 ? "640_x_480" : "800_x_600", 350, 200));
        EXPECT_TRUE(DrawnAt(resolution == 0 ? "on" : "off", 350, 240));
      }
    }
  }
}

TEST_F(Menus, PortraitTurnsAtTheEdges) {
  struct Turn {
    int screen, resolution;
    TPoint pos, vel, movedTo, turnedTo;
  };
  constexpr int M = kMainMenuScreen, O = kOptionsScreen;
  constexpr Turn kTurns[] = {
      {M, 0, {0, 0}, {2, 2}, {2, 2}, {2, 2}},          // the first frame after start-up
      {M, 0, {458, 100}, {2, 2}, {460, 102}, {-2, 2}},  // right
      {M, 0, {100, 248}, {2, 2}, {102, 250}, {2, -2}},  // bottom
      {M, 0, {2, 100}, {-2, 2}, {0, 102}, {2, 2}},      // left
      {M, 0, {100, 2}, {2, -2}, {102, 0}, {2, 2}},      // top
      {M, 0, {458, 248}, {2, 2}, {460, 250}, {-2, -2}}, // a corner turns both ways
      {M, 0, {456, 246}, {2, 2}, {458, 248}, {2, 2}},   // just short of it
      {M, 1, {618, 368}, {2, 2}, {620, 370}, {-2, -2}},
      {M, 1, {2, 2}, {-2, -2}, {0, 0}, {2, 2}},
      {O, 0, {458, 248}, {2, 2}, {460, 250}, {-2, -2}},
      {O, 0, {2, 2}, {-2, -2}, {0, 0}, {2, 2}},
      {O, 1, {618, 368}, {2, 2}, {620, 370}, {-2, -2}},
      {O, 0, {500, 300}, {-2, -2}, {498, 298}, {-2, -2}},  // past the edge: sent back, not turned
      {M, 0, {500, 300}, {-2, -2}, {498, 298}, {2, 2}},    // where the main menu turns it out again
  };
  for (const Turn& t : kTurns) {
    SCOPED_TRACE("screen " + std::to_string(t.screen) + " from " + std::to_string(t.pos.X) + "," +
                 std::to_string(t.pos.Y));
    Start("[options]\r\nresolution=" + std::to_string(t.resolution) + "\r\n");
    S().GameScreen = uint8_t(t.screen);
    S().PortraitPos = t.pos;
    S().PortraitVel = t.vel;
    g->Frame();
    EXPECT_EQ(S().PortraitPos, t.movedTo);
    EXPECT_EQ(S().PortraitVel, t.turnedTo);
  }
  // It is drawn where it stands.
  Start();
  g->Frame();
  EXPECT_TRUE(DrawnAt("kesto_2", 2, 2));
}

TEST_F(Menus, PortraitLeftPastTheEdgeTremblesOnTheMainMenuAndComesBackOnTheOptions) {
  Start("[options]\r\nresolution=1\r\n");
  g->Click(400, 230);  // options
  S().PortraitPos = {600, 360};
  S().PortraitVel = {2, 2};
  g->Click(100, 210);  // to 640x480
  ASSERT_EQ(g->W(), 640);
  g->Click(400, 290);  // back
  for (int i = 0; i < 6; ++i) {
    g->Frame();
    const TPoint expected = i % 2 == 0 ? TPoint{602, 362} : TPoint{600, 360};
    ASSERT_EQ(S().PortraitPos, expected) << "frame " << i;
  }
  g->Click(400, 230);  // options
  g->Frame();
  EXPECT_EQ(S().PortraitPos, (TPoint{602, 362}));
  // Then back at 2 pixels a frame, until it meets the top and turns there as usual.
  for (int i = 2; i <= 182; ++i) {
    g->Frame();
    ASSERT_EQ(S().PortraitPos, (TPoint{604 - 2 * i, 364 - 2 * i})) << "frame " << i;
  }
  EXPECT_EQ(S().PortraitVel, (TPoint{-2, 2}));
}

TEST_F(Menus, VolumeBarFramedAtEveryLength) {
  for (const int right : {350, 450, 550}) {
    SCOPED_TRACE("VolumeBar.Right " + std::to_string(right));
    Start();
    S().GameScreen = kOptionsScreen;
    S().VolumeBar.Right = right;
    g->Frames(2);  // the second draws the frame in the pen that the first left behind
    for (int y = 219; y <= 241; ++y)
      for (int x = 346; x <= 554; ++x) {
        const bool frame = (x >= 348 && x <= 551 && (y == 221 || y == 238)) || ((x == 348 || x == 551) && y >= 221 && y <= 238);
        const bool bar = x >= 350 && x < right && y >= 223 && y <= 236;
        ASSERT_EQ(g->Shown(x, y), frame || bar ? kWhite : kFill) << x << "," << y;
      }
  }
}

// The screen follows the bar from one length to the next: its new end reaches
// the screen whichever way it moved (a frame's drawing known to leave a part
// of the picture as it was sends nothing there).
TEST_F(Menus, ScreenShowsTheBarWhereClicksLeaveIt) {
  Start("[options]\r\nv_right=450\r\n");
  S().GameScreen = kOptionsScreen;
  g->Frames(2);
  for (const int x : {550, 350, 451, 450, 549}) {
    SCOPED_TRACE("click at " + std::to_string(x));
    g->Click(x, 230);
    ASSERT_EQ(S().VolumeBar.Right, x);
    g->Screen.Cursor = {600, 400};  // the pointer away from the bar
    g->Frames(2);
    for (int y = 223; y <= 236; ++y)
      for (int px = 350; px <= 550; ++px) ASSERT_EQ(g->Shown(px, y), px < x ? kWhite : kFill) << px << "," << y;
  }
}

// --- clicks ----------------------------------------------------------------------------

TEST_F(Menus, VolumeFollowsTheBarWithinItsReach) {
  struct Case {
    int x, right, volume;
    std::size_t plays;
  };
  constexpr Case kCases[] = {
      {349, 400, -1234, 0}, {350, 350, -5000, 1}, {450, 450, -2500, 1}, {550, 550, 0, 1}, {551, 400, -1234, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("X " + std::to_string(c.x));
    Start("[options]\r\nvolume=-1234\r\nv_right=400\r\n");
    S().GameScreen = kOptionsScreen;
    g->Click(c.x, 230);
    EXPECT_EQ(S().VolumeBar.Right, c.right);
    EXPECT_EQ(Boom().Volume(), c.volume);
    EXPECT_EQ(Plays(), c.plays);
    // The hit sounds at the new volume, from the centre.
    const Level heard = Heard();
    const int expected = c.plays ? int(float(RecordedPeak()) * AttenuationGain(c.volume)) : 0;
    const int tolerance = 2 + expected / 50;
    EXPECT_NEAR(heard.left, expected, tolerance);
    EXPECT_EQ(heard.left, heard.right);
  }
}

TEST_F(Menus, PanningRowSoundsTheHitOnceAndCentresIt) {
  struct Case {
    int sound3D, draw, heldPan;
    int sound3DAfter, seeds;
    char side;  // L, R or C for the centre
  };
  constexpr Case kCases[] = {
      {0, 0, 0, 1, 1, 'R'},     // switched on: a draw of 0 sounds from the right
      {0, 1, 0, 1, 1, 'L'},     // and 1 from the left
      {1, 0, 0, 0, 0, 'C'},     // switched off: with the pan it holds
      {1, 0, 7000, 0, 0, 'R'},  // as the last hit of a match left it
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("3d " + std::to_string(c.sound3D) + " pan " + std::to_string(c.heldPan));
    Start();
    S().GameScreen = kOptionsScreen;
    S().Sound3D = uint8_t(c.sound3D);
    Boom().SetPan(c.heldPan);
    g->Random.Next = {c.draw};
    const int seeds = g->Random.Seeds;
    g->Click(400, 250);
    EXPECT_EQ(S().Sound3D, c.sound3DAfter);
    EXPECT_EQ(g->Random.Seeds - seeds, c.seeds);
    EXPECT_EQ(g->Random.Asked, c.seeds ? std::vector<int>{2} : std::vector<int>{});
    EXPECT_EQ(Boom().Pan(), 0);
    EXPECT_EQ(Plays(), 1u);
    const Level heard = Heard();
    ASSERT_GT(std::max(heard.left, heard.right), 0);
    const char side = heard.left == heard.right ? 'C' : heard.right < heard.left / 100 ? 'L'
                                                      : heard.left < heard.right / 100 ? 'R' : '?';
    EXPECT_EQ(side, c.side);
  }
}

TEST_F(Menus, ResolutionRowSwitchesBackAndForthOnAFreshDisplay) {
  S().GameScreen = kOptionsScreen;
  g->Frames(2);
  for (const auto& [w, h, resolution] : {std::tuple{800, 600, 1}, std::tuple{640, 480, 0}}) {
    SCOPED_TRACE(w);
    ASSERT_EQ(g->Shown(348, 230), kWhite);  // the frame in the pen that the bar left
    const int presents = g->Screen.Presents;
    g->Click(100, 210);
    EXPECT_EQ(S().Resolution, resolution);
    EXPECT_EQ(g->Screen.Presents, presents + 1);  // the new display starts black
    EXPECT_EQ(g->Screen.Mode, (DisplayMode{w, h}));
    EXPECT_EQ(g->W(), w);
    EXPECT_EQ(g->H(), h);
    EXPECT_EQ(g->Form->DXDraw1.GetSurface()->Width(), w);
    EXPECT_EQ(S().GameScreen, kOptionsScreen);
    // A new canvas: black pen, white solid brush, the default font.
    TCanvas& canvas = g->Form->DXDraw1.Canvas();
    EXPECT_EQ(canvas.Pen.Color, clBlack);
    EXPECT_EQ(canvas.Brush.Style(), bsSolid);
    EXPECT_EQ(canvas.Brush.Color, clWhite);
    EXPECT_EQ(canvas.Font.Name, "MS Sans Serif");
    // So the first frame draws the bar's frame in black, the next in the none colour.
    g->Frame();
    EXPECT_EQ(g->Shown(348, 230), kBlack);
    EXPECT_TRUE(DrawnAt(resolution == 0 ? "640_x_480" : "800_x_600", 350, 200));
    g->Frame();
    EXPECT_EQ(g->Shown(348, 230), kWhite);
  }
  EXPECT_TRUE(g->Dialogs.empty());
}

// The messages end in a bracket, which sorts below the full stop: the dialog adds none.
TEST_F(Menus, FailedResolutionChangeIsShownOverThePreviousSize) {
  S().GameScreen = kOptionsScreen;
  g->Screen.Listed = {{640, 480}};
  g->Click(100, 210);
  EXPECT_EQ(g->Dialogs, std::vector<std::string>{"Brastelon|Display mode cannot be changed (800x600 16bit)"});
  EXPECT_EQ(S().Resolution, 0);
  EXPECT_EQ(g->W(), 640);
  EXPECT_EQ(g->H(), 480);
  ASSERT_TRUE(g->Form->DXDraw1.Initialized());
  g->Frame();
  EXPECT_TRUE(DrawnAt("640_x_480", 350, 200));
  EXPECT_EQ(g->Dialogs.size(), 1u);
  EXPECT_FALSE(g->Form->Closed());
}

TEST_F(Menus, ResolutionThatCannotBeRestoredEndsTheGameAfterBothErrors) {
  S().GameScreen = kOptionsScreen;
  g->Screen.Listed = {};
  g->Click(100, 210);
  EXPECT_EQ(g->Dialogs, (std::vector<std::string>{"Brastelon|Display mode cannot be changed (800x600 16bit)",
                                                  "Brastelon|Display mode cannot be changed (640x480 16bit)"}));
  EXPECT_TRUE(g->Form->Closed());
  // The settings keep the size that last worked.
  EXPECT_NE(testing::ReadFile(g->Folder / "Config.ini").find("resolution=0"), std::string::npos);
}

TEST_F(Menus, ClickDuringTheMatchOnlyReadsThePointer) {
  auto everything = [&] {
    const GameState& s = S();
    return std::vector<int>{s.GameScreen,     s.PlayMode,       s.Resolution,     s.Sound3D,        s.VolumeBar.Left,
                            s.VolumeBar.Top,  s.VolumeBar.Right, s.VolumeBar.Bottom, s.Player1.X,  s.Player1.Y,
                            s.Player1.Score,  s.Player2.X,      s.Player2.Y,      s.Player2.Score,  s.Ball.X,
                            s.Ball.Y,         s.Ball.Serve,     s.Ball.VX,        s.Ball.VY,        s.PortraitPos.X,
                            s.PortraitPos.Y,  s.PortraitVel.X,  s.PortraitVel.Y,  g->W(),           Boom().Volume(),
                            Boom().Pan(),     int(Plays()),     g->Form->Closed()};
  };
  g->Click(400, 190);  // one player
  g->Frame();
  const auto before = everything();
  for (const int y : {190, 210, 230, 250, 270, 290}) {
    g->Click(400, y);
    EXPECT_EQ(S().CursorPos, (TPoint{400, y}));
    EXPECT_EQ(everything(), before) << "Y " << y;
  }
}

TEST_F(Menus, ExitRowWritesWhatTheOptionsChangedAndEnds) {
  const std::string config = g->Folder / "Config.ini";
  g->Click(400, 230);  // options
  g->Click(500, 230);  // the volume bar
  g->Click(400, 250);  // panning off
  g->Click(400, 290);  // back saves nothing
  EXPECT_EQ(S().GameScreen, kMainMenuScreen);
  EXPECT_FALSE(std::filesystem::exists(config));
  g->Click(400, 250);  // exit
  EXPECT_TRUE(g->Form->Closed());
  const std::string saved = testing::ReadFile(config);
  for (const char* line : {"resolution=0", "volume=-1250", "v_right=500", "3d_sound=0"})
    EXPECT_NE(saved.find(line), std::string::npos) << line << " in " << saved;
}

}  // namespace
}  // namespace brastelon
