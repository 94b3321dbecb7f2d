// The settings file and the wallpaper as the game uses them at start-up, on
// Escape from the options screen and on closing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/game.h"

namespace brastelon {
namespace {

using testing::Game;
using testing::GameOptions;
using testing::ReadFile;
namespace vk = testing::vk;

// The entries must bring their own line ends: they go straight under the section header, and an
// empty string leaves the section without entries.
std::string Options(const std::string& entries) { return "[options]\r\n" + entries; }

TEST(Settings, ResolutionTextsChooseTheDisplay) {
  struct Case {
    const char* text;
    int width;
  };
  // Only the low byte of the number counts: 256 is 0x100, so its byte is 0 and the width 640,
  // while 257 and -255 both leave 1 and give 800. Hexadecimal forms are read as numbers; text that
  // is not a whole number gives 640.
  for (const Case c : {Case{"1", 800}, Case{"2", 640}, Case{"256", 640}, Case{"257", 800}, Case{"-255", 800},
                       Case{"0x1", 800}, Case{"$1", 800}, Case{"x1", 800}, Case{"1.0", 640}, Case{"1 a", 640},
                       Case{"one", 640}, Case{"", 640}}) {
    Game g(GameOptions{Options(std::string("resolution=") + c.text + "\r\n")});
    ASSERT_TRUE(g.Started);
    EXPECT_EQ(g.W(), c.width) << c.text;
    EXPECT_EQ(g.S().Resolution, c.width == 800 ? 1 : 0) << c.text;
  }
}

TEST(Settings, VolumeBarAndPanningChecks) {
  struct Case {
    const char* entries;
    int32_t right;
    uint8_t sound3d;
    int volume;
  };
  // The bar's right edge may be 350 to 550, both included. A value outside is not moved to the
  // nearer limit but replaced by 450, so 349 and 551 give the same result. For the panning only a
  // 0 turns it off; 2, -1 and even "no" leave it at 1.
  const Case cases[] = {
      {"", 450, 1, 0},
      {"v_right=349\r\n3d_sound=0\r\n", 450, 0, 0},
      {"v_right=350\r\n3d_sound=2\r\n", 350, 1, 0},
      {"v_right=550\r\n3d_sound=-1\r\n", 550, 1, 0},
      {"v_right=551\r\n3d_sound=no\r\n", 450, 1, 0},
      {"V_RIGHT=400\r\n3D_SOUND=0\r\nVOLUME=-2500\r\n", 400, 0, -2500},
      {"volume=100\r\n", 450, 1, 100},  // out of the sound's range, kept as given
  };
  for (const Case& c : cases) {
    Game g(GameOptions{Options(c.entries)});
    EXPECT_EQ(g.S().VolumeBar.Right, c.right) << c.entries;
    EXPECT_EQ(g.S().Sound3D, c.sound3d) << c.entries;
    EXPECT_EQ(g.Form->DXWaveList1.Items.Find("boom").Volume(), c.volume) << c.entries;
  }
}

TEST(Settings, SaveWritesCorrectedValuesAndKeepsTheRest) {
  // The 7 and the 900 are not valid and come back as 0 and 450. The missing 3d_sound is added at
  // the end of the section, after the player's own comment line.
  Game g(GameOptions{"[player]\r\nname=Ann\r\n[OPTIONS]\r\nresolution=7\r\nv_right=900\r\nvolume=100\r\n; mine\r\n"});
  g.Form->Close();
  EXPECT_EQ(ReadFile(g.Folder / "Config.ini"),
            "[player]\r\nname=Ann\r\n[OPTIONS]\r\nresolution=0\r\nv_right=450\r\nvolume=100\r\n; mine\r\n3d_sound=1\r\n");
}

TEST(Settings, UnwritableFileOnEscapeKeepsTheOptionsScreen) {
  Game g;
  // A folder in the file's place cannot be written even by root.
  mkdir((g.Folder / "Config.ini").c_str(), 0755);
  g.S().GameScreen = kOptionsScreen;
  g.Hold({vk::Escape});
  g.Frame();
  EXPECT_EQ(g.S().GameScreen, kOptionsScreen);
  ASSERT_FALSE(g.Dialogs.empty());
  EXPECT_EQ(g.Dialogs.back(), "Brastelon|Unable to write to " + g.Folder.Path() + "Config.ini. (it cannot be read: Is a directory)");
  // Each frame with the key held must add exactly one message, so the count is compared with the
  // one before it.
  const std::size_t shown = g.Dialogs.size();
  g.Frame();  // Escape still held: tried again
  EXPECT_EQ(g.Dialogs.size(), shown + 1);
  g.Release();
  g.Frame();
  EXPECT_EQ(g.S().GameScreen, kOptionsScreen);
}

TEST(Wallpaper, FailedConversionStopsTheStartUpWithItsMessage) {
  struct Case {
    std::string bytes;
    std::string dialog;
  };
  const Case cases[] = {
      {"", "brastelon|JPEG error #42."},
      {"this is no picture\n", "brastelon|JPEG error #53."},
  };
  for (const Case& c : cases) {
    Game probe(GameOptions{"", false});  // a folder to prepare; its own start failed
    testing::WriteFile(probe.Folder / "wallpaper.jpg", c.bytes);
    // The messages of the failed first start must go, or the count below would include them.
    probe.Dialogs.clear();
    // A new form starts afresh on the prepared folder, with the probe's application, screen and
    // input.
    probe.Form = std::make_unique<TForm1>(FormEnvironment{probe.Application, probe.Screen, probe.Input,
                                                          std::make_unique<testing::NoAudio>(), probe.Random,
                                                          GameFiles::BesideProgram(probe.Folder.Path()), 24});
    EXPECT_FALSE(probe.Form->Load(0));
    ASSERT_EQ(probe.Dialogs.size(), 1u);
    EXPECT_EQ(probe.Dialogs[0], c.dialog);
    EXPECT_FALSE(probe.Form->DXDraw1.Initialized());
  }
}

TEST(Wallpaper, LargePictureShowsItsTopLeftPart) {
  Game g(GameOptions{"", true, 1024, 768});
  g.S().GameScreen = kMatchScreen;
  g.S().PlayMode = 1;
  g.Frame();
  const std::string bmp = ReadFile(g.Folder / "wallpaper.bmp");
  // A row of 1024 * 3 = 3072 bytes is a multiple of four already, so the rows have no padding to
  // count.
  ASSERT_EQ(bmp.size(), 54u + 1024u * 3u * 768u);
  // Unscaled from the picture's top-left corner: screen pixel (x, y) is picture pixel (x, y).
  for (const auto& [x, y] : {std::pair{600, 460}, std::pair{639, 479}, std::pair{320, 100}}) {
    // For (600, 460) this is 54 + 307 * 3072 + 1800 = 944958.
    const std::size_t at = 54 + std::size_t(767 - y) * 1024 * 3 + std::size_t(x) * 3;  // bottom row first, BGR
    const auto b = uint8_t(bmp[at]), gr = uint8_t(bmp[at + 1]), r = uint8_t(bmp[at + 2]);
    EXPECT_EQ(g.Shown(x, y), To565(r, gr, b)) << x << "," << y;
  }
}

}  // namespace
}  // namespace brastelon
