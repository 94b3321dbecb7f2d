#include <exception>

#include "app/Form1.h"
#include "app/Numeric.h"
#include "menus/MenuRows.h"
#include "menus/Menus.h"

namespace brastelon {

namespace {

constexpr int kFullPan = 10000;

void MainMenuClick(TForm1& Form1, int row) {
  GameState& S = Form1.State;
  switch (row) {
    case 1:  // one player against the computer
      S.PlayMode = 0;
      S.GameScreen = kMatchScreen;
      break;
    case 2:  // two players
      S.PlayMode = 1;
      S.GameScreen = kMatchScreen;
      break;
    case 3:
      S.GameScreen = kOptionsScreen;
      break;
    case 4:  // exit: closing writes the settings
      Form1.Close();
      break;
    default:
      break;
  }
}

void SetResolution(TForm1& Form1, uint8_t resolution, int width, int height) {
  Form1.State.Resolution = resolution;
  Form1.DXDraw1.Display.Width = width;
  Form1.DXDraw1.Display.Height = height;
}

// The other of the two sizes. When the screen cannot take it, the size that
// was showing comes back before the error is shown, so the options stay on
// the screen; when even that fails, both errors are shown and the game ends.
void SwitchResolution(TForm1& Form1) {
  const uint8_t previous = Form1.State.Resolution;
  const int previousWidth = Form1.DXDraw1.Display.Width, previousHeight = Form1.DXDraw1.Display.Height;
  if (previous == 0)
    SetResolution(Form1, 1, 800, 600);
  else
    SetResolution(Form1, 0, 640, 480);
  try {
    Form1.DXDraw1.Initialize();
  } catch (const std::exception& failure) {
    SetResolution(Form1, previous, previousWidth, previousHeight);
    try {
      Form1.DXDraw1.Initialize();
    } catch (const std::exception& restoreFailure) {
      Form1.Application.ShowException(failure);
      Form1.Application.ShowException(restoreFailure);
      Form1.Close();
      return;
    }
    throw;
  }
}

void SetVolume(TForm1& Form1) {
  GameState& S = Form1.State;
  // Clicks over the bar's reach only, both ends included.
  if (S.CursorPos.X < kVolumeBarRightMin || S.CursorPos.X > kVolumeBarRightMax) return;
  S.VolumeBar.Right = S.CursorPos.X;
  // The bar's 200 pixels span -50 dB to full volume.
  TWaveCollectionItem& boom = Form1.DXWaveList1.Items.Find("boom");
  boom.SetVolume(int(RoundToInt((long double)(S.VolumeBar.Right - S.VolumeBar.Left) / 400 * 10000 + (-5000))));
  boom.Play(false);
}

// Switched on, the hit sounds once from a side chosen at random; switched
// off, once with the pan it holds. Either way the sound is centred after.
void SwitchPanning(TForm1& Form1) {
  GameState& S = Form1.State;
  TWaveCollectionItem& boom = Form1.DXWaveList1.Items.Find("boom");
  if (S.Sound3D == 0) {
    S.Sound3D = 1;
    Form1.Random.Randomize();
    boom.SetPan(Form1.Random.Random(2) == 0 ? kFullPan : -kFullPan);
    boom.Play(false);
    boom.SetPan(0);
  } else {
    S.Sound3D = 0;
    boom.Play(false);
    boom.SetPan(0);
  }
}

void OptionsClick(TForm1& Form1, int row) {
  switch (row) {
    case 1:
      SwitchResolution(Form1);
      break;
    case 2:
      SetVolume(Form1);
      break;
    case 3:
      SwitchPanning(Form1);
      break;
    case 4:  // inertia does not work
      break;
    case 5:  // back, saving nothing
      Form1.State.GameScreen = kMainMenuScreen;
      break;
    default:
      break;
  }
}

}  // namespace

void MenuClick(TForm1& Form1) {
  GameState& S = Form1.State;
  // 1.
  S.CursorPos = Form1.DXDraw1.CursorPos();
  // 2. The click belongs to the screen it came on, whatever its row opens.
  const uint8_t Shown = S.GameScreen;
  // 3.-5. A click on the match does nothing more.
  if (Shown == kMainMenuScreen) MainMenuClick(Form1, RowAt(kMainMenuRows, S.CursorPos.Y));
  if (Shown == kOptionsScreen) OptionsClick(Form1, RowAt(kOptionsRows, S.CursorPos.Y));
}

}  // namespace brastelon
