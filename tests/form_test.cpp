// Start-up, the frame loop, Escape, the inactive window and shutdown, through
// the real form.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system/application.h"
#include "platform/base/errors.h"
#include "support/game.h"

namespace brastelon {
namespace {

using testing::Game;
using testing::GameOptions;
namespace vk = testing::vk;

TEST(StartUp, StartingValuesAtBothSizes) {
  struct Case {
    const char* config;
    int w, h, rightX, y, ballX, ballY;
  };
  // Both rows follow one layout. The right paddle stands 33 pixels in from the right edge (640 -
  // 33 = 607, 800 - 33 = 767), the ball 24 pixels left of it (583, 743), and the ball's Y is 50
  // below the paddles' (226, 286). A change to the start positions has to hold at both sizes.
  for (const Case c : {Case{"", 640, 480, 607, 176, 583, 226},
                       Case{"[options]\r\nresolution=1\r\n", 800, 600, 767, 236, 743, 286}}) {
    Game g(GameOptions{c.config});
    ASSERT_TRUE(g.Started);
    EXPECT_EQ(g.W(), c.w);
    EXPECT_EQ(g.H(), c.h);
    EXPECT_EQ(g.Screen.Mode.Width, c.w);
    const GameState& S = g.S();
    EXPECT_EQ(S.GameScreen, kMainMenuScreen);
    EXPECT_EQ(S.Player1.X, 0);
    EXPECT_EQ(S.Player2.X, c.rightX);
    EXPECT_EQ(S.Player1.Y, c.y);
    EXPECT_EQ(S.Player2.Y, c.y);
    EXPECT_EQ(S.Ball.X, c.ballX);
    EXPECT_EQ(S.Ball.Y, c.ballY);
    EXPECT_EQ(S.Ball.Serve, 2);
    EXPECT_EQ(S.Ball.VX, 0);
    EXPECT_EQ(S.VolumeBar, (TRect{350, 223, 450, 237}));
    EXPECT_EQ(S.PortraitVel, (TPoint{2, 2}));
    EXPECT_EQ(S.PortraitPos, (TPoint{0, 0}));
    EXPECT_EQ(S.Player1.Score + S.Player2.Score + S.PlayMode, 0);
    EXPECT_EQ(g.Application.Title, "Brastelon");
    EXPECT_FALSE(g.Screen.CursorVisible);
    EXPECT_EQ(g.Random.Seeds, 1);
    EXPECT_TRUE(g.Dialogs.empty());
  }
}

TEST(StartUp, TimerIntervalFollowsTheScreenShown) {
  Game g;
  EXPECT_EQ(g.Form->Timer.Interval, 33);  // as loaded
  g.Frame();
  EXPECT_EQ(g.Form->Timer.Interval, 30);  // the main menu
  g.S().GameScreen = kMatchScreen;
  g.Frame();
  EXPECT_EQ(g.Form->Timer.Interval, 0);
  g.S().GameScreen = kOptionsScreen;
  g.Frame();
  EXPECT_EQ(g.Form->Timer.Interval, 0);  // the options screen keeps what it finds
}

TEST(StartUp, WithoutWallpaperNothingElseHappens) {
  Game g(GameOptions{"", false});
  EXPECT_FALSE(g.Started);
  ASSERT_EQ(g.Dialogs.size(), 1u);
  // Before the title is set the caption is the program's file name.
  EXPECT_EQ(g.Dialogs[0], "brastelon|Cannot open file " + g.Folder.Path() + "wallpaper.jpg. (No such file or directory)");
  EXPECT_EQ(g.Application.Title, "");
  EXPECT_EQ(g.S().GameScreen, 0);
  EXPECT_FALSE(g.Form->DXDraw1.Initialized());
}

// The program learns the screen's depth as FormCreate starts (which starts SDL's video), after
// the form has loaded, while the wallpaper is converted ahead on a thread: the wallpaper.bmp of
// the depth learned, the background read back from it, and a failed conversion shown at its own
// step, under the program's file name, with nothing else done.
TEST(StartUp, TheScreensDepthIsLearnedAsTheStartUpBeginsWhileTheWallpaperIsConverted) {
  struct Case {
    const char* name;
    bool wallpaper;
    int depth;
    int bmpBits;  // of the wallpaper.bmp made; 0: none
  };
  const Case cases[] = {
      {"a true-colour screen", true, 24, 24},
      {"a screen of 256 colours", true, 8, 8},
      {"no wallpaper.jpg", false, 24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int asked = 0, opensWhenAsked = -1, presentsWhenAsked = -1;
    std::string titleWhenAsked = "unasked";
    GameOptions options{"", c.wallpaper};
    options.readDepth = [&](Game& game) {
      ++asked;
      opensWhenAsked = game.Input.Opens;
      presentsWhenAsked = game.Screen.Presents;
      titleWhenAsked = game.Application.Title;
      return c.depth;
    };
    Game g(std::move(options));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(opensWhenAsked, 1);     // the input's devices opened as the form loaded, before
    EXPECT_EQ(presentsWhenAsked, 0);  // the display started
    EXPECT_EQ(titleWhenAsked, "");
    EXPECT_EQ(g.Form->DesktopBitsPerPixel, c.depth);
    if (c.bmpBits == 0) {
      EXPECT_FALSE(g.Started);
      EXPECT_EQ(g.Dialogs, std::vector<std::string>{"brastelon|Cannot open file " + g.Folder.Path() +
                                                     "wallpaper.jpg. (No such file or directory)"});
      EXPECT_EQ(g.Application.Title, "");
      EXPECT_FALSE(g.Form->DXDraw1.Initialized());
      EXPECT_FALSE(std::filesystem::exists(g.Folder / "wallpaper.bmp"));
      continue;
    }
    EXPECT_TRUE(g.Started);
    EXPECT_TRUE(g.Dialogs.empty());
    const std::string bmp = testing::ReadFile(g.Folder / "wallpaper.bmp");
    ASSERT_GT(bmp.size(), 30u);
    EXPECT_EQ(uint8_t(bmp[28]) | uint8_t(bmp[29]) << 8, c.bmpBits);
    const Picture& background = g.Form->DXImageList1.Items.Find("game_fon").Picture;
    EXPECT_EQ(background.Width, 64);
    EXPECT_EQ(background.Height, 48);
  }
}

TEST(StartUp, DisplayFailureIsShownUnderTheTitle) {
  Game g(GameOptions{"[options]\r\nresolution=1\r\n"});
  // The start above already succeeded, so the list of modes is cut down only now. The second
  // Initialize is then the one that asks for a mode not listed.
  g.Screen.Listed = {{640, 480}};
  g.Form->DXDraw1.Display = {800, 600, 16};
  try {
    g.Form->DXDraw1.Initialize();
    // FAIL returns from the test instead of throwing, so the handler below cannot mistake it for
    // the display's error.
    FAIL();
  } catch (const std::exception& e) {
    g.Application.ShowException(e);
  }
  EXPECT_FALSE(g.Form->DXDraw1.Initialized());
  EXPECT_EQ(g.Dialogs.back(), "Brastelon|Display mode cannot be changed (800x600 16bit)");
}

TEST(ErrorText, FullStopAppendedOnlyAfterCharactersAboveIt) {
  struct Case {
    const char* message;
    const char* shown;
  };
  // The last character is compared with the full stop, code 46. The hyphen (45) and the slash (47)
  // are its neighbours on either side: "a-" stays as it is while "path/" gains a stop. A closing
  // bracket (41) gets none, a question mark (63) does, and an empty message stays empty.
  for (const Case c : {Case{"Stream write error", "Stream write error."}, Case{"Done.", "Done."},
                       Case{"(800x600 16bit)", "(800x600 16bit)"}, Case{"What?", "What?."}, Case{"a-", "a-"},
                       Case{"path/", "path/."}, Case{"", ""}})
    EXPECT_EQ(ErrorDialogText(c.message), c.shown) << c.message;
}

TEST(ErrorText, TheDialogBreaksLongLinesBetweenWordsOrAfterAPathsSlashes) {
  struct Case {
    std::string text;
    std::size_t columns;
    std::string shown;
  };
  const std::string folder = "/home/player/" + std::string(40, 'f') + "/";
  const Case cases[] = {
      {"Stream write error.", 64, "Stream write error."},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"one two\n\nthree", 7, "one two\n\nthree"},  // its own breaks stay
      {"The replay cannot be written to " + folder + "match.replay: no file can be made there.", 40,
       "The replay cannot be written to\n/home/player/\n" + std::string(40, 'f') + "\n/match.replay: no file can be made\nthere."},
      {std::string(10, 'x'), 4, "xxxx\nxxxx\nxx"},     // no slash: within the word
      {"\xC3\x89lan \xC3\x89lan", 5, "\xC3\x89lan\n\xC3\x89lan"},  // characters, not bytes
      {"\xC3\x89\xC3\x89\xC3\x89", 2, "\xC3\x89\xC3\x89\n\xC3\x89"},  // never within a character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialogLines(c.text, c.columns), c.shown) << c.text;
  }
  // The longest message with a path of 4095 characters: no line of the dialog longer than it holds,
  // on the smallest screen and on a wide one.
  const std::string text = ErrorDialogText("The replay cannot be written to /" + std::string(4094, 'p') + ": why");
  for (const int screen : {640, 1920}) {
    std::size_t longest = 0, line = 0;
    for (const char c : DialogLines(text, DialogColumns(screen))) {
      line = c == '\n' ? 0 : line + 1;
      longest = std::max(longest, line);
    }
    EXPECT_LE(longest * 18 + 40, std::size_t(screen));
  }
  EXPECT_EQ(DialogColumns(0), DialogColumns(640)) << "a screen not known counts as the smallest";
  EXPECT_EQ(DialogColumns(100), 24u);
}

TEST(FrameLoop, EscapeLeavesTheOptionsScreenSavingOnce) {
  Game g;
  g.S().GameScreen = kOptionsScreen;
  g.Hold({vk::Escape});
  g.Frame();
  EXPECT_EQ(g.S().GameScreen, kMainMenuScreen);
  const std::string saved = testing::ReadFile(g.Folder / "Config.ini");
  EXPECT_EQ(saved, "[options]\r\nresolution=0\r\nvolume=0\r\nv_right=450\r\n3d_sound=1\r\n");
  // With the file gone, a second save during the held frames would make it again, and the last
  // check would find it.
  std::remove((g.Folder / "Config.ini").c_str());
  g.Frames(3);  // still held on the main menu: nothing more
  EXPECT_EQ(g.S().GameScreen, kMainMenuScreen);
  EXPECT_TRUE(testing::ReadFile(g.Folder / "Config.ini").empty());
}

TEST(FrameLoop, EscapeLeavesAMatchAsItWas) {
  Game g;
  g.S().GameScreen = kMatchScreen;
  g.S().PlayMode = 1;
  g.Frame();
  // A copy, not a reference: g.S() is the live state, which the next frames change.
  const GameState before = g.S();
  g.Hold({vk::Escape});
  g.Frame();  // this frame is still a match frame
  EXPECT_EQ(g.S().GameScreen, kMainMenuScreen);
  EXPECT_EQ(g.S().Player1.Score, before.Player1.Score);
  EXPECT_EQ(g.S().Ball.Serve, before.Ball.Serve);
  // Escape has to be let go first, or the next match frame would leave for the main menu again.
  g.Release();
  g.S().GameScreen = kMatchScreen;
  g.Frame();
  EXPECT_EQ(g.S().Player2.X, before.Player2.X);
  EXPECT_EQ(g.S().Player1.Y, before.Player1.Y);
}

TEST(FrameLoop, NoFramesWhileTheWindowIsNotInFront) {
  Game g;
  g.S().GameScreen = kMatchScreen;
  g.Hold({vk::S});
  // No frame has run yet, so the interval is still the 33 set at loading. A match frame would set
  // it to 0 itself.
  g.Form->Timer.Interval = 0;
  g.Form->Idle(100, true);
  const int32_t y = g.S().Player1.Y;
  EXPECT_EQ(y, 176 + 5);
  g.Screen.IsActive = false;
  g.Input.InFront = false;
  for (uint32_t t = 200; t < 2000; t += 50) g.Form->Idle(t, false);
  EXPECT_EQ(g.S().Player1.Y, y);
  g.Screen.IsActive = true;
  g.Input.InFront = true;
  // 2900 ms after the last frame drawn, yet the paddle moves by a single step of 5: the time spent
  // inactive is not caught up.
  g.Form->Idle(3000, true);
  EXPECT_EQ(g.S().Player1.Y, y + 5);  // resumes where it stopped
}

TEST(Display, FirstFrameAfterALostScreenIsBlackThenAllIsDrawnAgain) {
  Game g;
  g.S().GameScreen = kMatchScreen;
  g.Frame();
  EXPECT_EQ(g.Shown(300, 400), 200);
  g.Screen.LostMark = true;
  g.Frame();
  EXPECT_EQ(g.Shown(300, 400), 0);
  EXPECT_EQ(g.Shown(0, 200), 0);
  g.Frame();
  EXPECT_EQ(g.Shown(300, 400), 200);
  // The left paddle starts at X 0, Y 176, so this point lies on it, while (300, 400) is clear of
  // both paddles and shows the background's 200.
  EXPECT_NE(g.Shown(10, 250), 200);  // the left paddle is drawn again
}

TEST(Display, NothingIsShownWhileTheWindowIsNotInFront) {
  Game g;
  g.Frame();
  const int presents = g.Screen.Presents;
  g.Screen.IsActive = false;
  g.Form->DXDraw1.Flip();
  EXPECT_EQ(g.Screen.Presents, presents);
}

TEST(Display, ResolutionChangeGivesTheCanvasItsDefaults) {
  Game g;
  TCanvas& before = g.Form->DXDraw1.Canvas();
  // Pen and brush are moved off their defaults first, so the values found after the change cannot
  // be leftovers.
  before.Pen.Color = clNone;
  before.Brush.SetStyle(bsClear);
  g.Form->DXDraw1.Display = {800, 600, 16};
  g.Form->DXDraw1.Initialize();
  TCanvas& after = g.Form->DXDraw1.Canvas();
  EXPECT_EQ(after.Pen.Color, clBlack);
  EXPECT_EQ(after.Brush.Style(), bsSolid);
  EXPECT_EQ(after.Brush.Color, clWhite);
  EXPECT_EQ(g.Form->DXDraw1.GetSurface()->Width(), 800);
}

TEST(Shutdown, ClosingWritesTheSettings) {
  Game g;
  g.Form->Close();
  EXPECT_TRUE(g.Form->Closed());
  EXPECT_TRUE(g.Form->EndedWell());
  EXPECT_FALSE(testing::ReadFile(g.Folder / "Config.ini").empty());
}

// An error out of the window's own events, however often it comes: one
// dialog, the settings written, and the game ends as failed.
TEST(Shutdown, AWindowErrorIsShownOnceThenTheGameEndsWithItsSettingsWritten) {
  Game g;
  // Differs from the starting 450, so finding 500 in the file shows that the current state was
  // written.
  g.S().VolumeBar.Right = 500;
  // The first call shows the dialog and closes the form; the other two must add no dialog.
  for (int i = 0; i < 3; ++i) g.Form->DispatchWindowError(PlatformError("Primary Surface cannot be made"));
  EXPECT_EQ(g.Dialogs, std::vector<std::string>{"Brastelon|Primary Surface cannot be made."});
  EXPECT_TRUE(g.Form->Closed());
  EXPECT_FALSE(g.Form->EndedWell());
  EXPECT_NE(testing::ReadFile(g.Folder / "Config.ini").find("v_right=500\r\n"), std::string::npos);
}

}  // namespace
}  // namespace brastelon
