#pragma once
#include <memory>
#include <string>

#include "app/GameState.h"
#include "app/Random.h"
#include "match/MatchRules.h"
#include "platform/application.h"
#include "platform/display.h"
#include "platform/imagelist.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "settings/GameFiles.h"

namespace brastelon {

// What the form is given by the program: the application object, the
// platform's window, input and sound output, the random generator, where the
// game's files lie and the screen's colour depth when the program started.
struct FormEnvironment {
  TApplication& Application;
  Presenter& Screen;
  InputSource& Input;
  std::unique_ptr<AudioOutput> Audio;
  TRandom& Random;
  GameFiles Files;
  int DesktopBitsPerPixel = 24;
};

class TForm1;

// Sees or gives each match frame's input states: a recording keeps them, a replay gives its own.
class MatchFrameInputs {
 public:
  virtual ~MatchFrameInputs() = default;
  virtual InputStates Frame(TForm1& form, InputStates live) = 0;
};

// The game's one form: its six components, the game state and the four handlers.
class TForm1 {
 public:
  explicit TForm1(FormEnvironment environment);
  ~TForm1();

  TDXImageList DXImageList1;
  TDXSound DXSound1;
  TDXWaveList DXWaveList1;
  TDXTimer Timer;
  TDXInput DXInput1;
  TDXDraw DXDraw1;

  GameState State;
  TApplication& Application;
  TRandom& Random;
  const GameFiles Files;  // the settings file, the wallpaper and its conversion
  const int DesktopBitsPerPixel;
  MatchFrameInputs* MatchInputs = nullptr;  // none: the match takes the keys as they are

  // The form finishes loading at nowMs: the sound device initialises itself,
  // the timer starts waiting, then FormCreate runs. An error escaping
  // FormCreate is shown; the result says whether the start-up completed.
  bool Load(uint32_t nowMs);

  // The handlers.
  void FormCreate();
  void TimerTimer(int lagCount);
  void DXDraw1Click();
  void FormClose();

  // Closes the form: FormClose writes the settings, then the form is gone.
  void Close();
  bool Closed() const { return closed_; }
  // Whether the close wrote the settings (a failure was shown; the form closed all the same).
  bool CloseSaved() const { return closeSaved_; }

  // As the message loop calls them: errors shown in the dialog, the loop goes on.
  void DispatchTimer(int lagCount);
  void DispatchClick();
  // False when FormClose failed.
  bool DispatchClose();
  // One idle pass of the message loop.
  void Idle(uint32_t nowMs, bool active) { Timer.Idle(nowMs, active); }

 private:
  bool closed_ = false;
  bool closeSaved_ = false;
};

}  // namespace brastelon
