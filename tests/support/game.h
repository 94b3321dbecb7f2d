#pragma once
// The real form, started in a temporary program folder with the screen,
// input, sound output and random generator replaced, driven frame by frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "support/fakes.h"
#include "support/files.h"

namespace brastelon::testing {

struct GameOptions {
  std::string config;        // Config.ini's content; none when empty
  bool wallpaper = true;     // a wallpaper.jpg beside the program
  int wallpaperWidth = 64;
  int wallpaperHeight = 48;
  std::unique_ptr<AudioOutput> audio = nullptr;  // no sound device when null
  // Where the game's files lie, given the temporary folder; all beside the program when unset.
  std::function<GameFiles(const TempFolder&)> files = nullptr;
  // The form's random generator instead of the scripted one.
  TRandom* random = nullptr;
  // The screen's depth, asked of it as FormCreate starts (as the program does), with the game
  // as it stands then; 24 from the start when unset.
  std::function<int(class Game&)> readDepth = nullptr;
  // Puts more into the program folder before the form is made.
  std::function<void(const TempFolder& folder)> prepare = nullptr;
};

class Game {
 public:
  explicit Game(GameOptions options = {});

  TempFolder Folder;
  FakeScreen Screen;
  FakeInput Input;
  ScriptedRandom Random;
  TApplication Application;
  std::vector<std::string> Dialogs;  // "caption|text" of every error dialog
  std::unique_ptr<TForm1> Form;
  bool Started = false;

  GameState& S() { return Form->State; }
  // One timer firing, as the loop makes it.
  void Frame() { Form->DispatchTimer(1); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Hold(std::initializer_list<uint32_t> keys) { Input.Down = keys; }
  void Release() { Input.Down.clear(); }
  void Click(int x, int y) {
    Screen.Cursor = {x, y};
    Form->DispatchClick();
  }
  // The game's picture as last shown.
  uint16_t Shown(int x, int y) const { return Screen.Shown(x, y); }
  // The back surface's pixel.
  uint16_t Back(int x, int y) const { return Form->DXDraw1.GetSurface()->Pixel(x, y); }
  int W() const { return Form->DXDraw1.Display.Width; }
  int H() const { return Form->DXDraw1.Display.Height; }
};

}  // namespace brastelon::testing
