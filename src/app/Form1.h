#pragma once
#include <functional>
#include <memory>
#include <string>

#include "app/GameState.h"
#include "app/Random.h"
#include "match/MatchRules.h"
#include "platform/system/application.h"
#include "platform/components/display.h"
#include "platform/components/imagelist.h"
#include "platform/components/input.h"
#include "platform/components/sound.h"
#include "platform/components/timer.h"
#include "settings/GameFiles.h"

namespace brastelon {

// What the form is given by the program: the application object, the
// platform's window, input and sound output, the random generator, where the
// game's files lie and the screen's colour depth when the program started.
// Where ReadDesktopBitsPerPixel is given, the depth is asked of it at the start
// of FormCreate instead, before the display starts: so the screen's own start
// runs inside the frame timer's first interval, not before the timer is loaded.
struct FormEnvironment {
  TApplication& Application;
  Presenter& Screen;
  InputSource& Input;
  std::unique_ptr<AudioOutput> Audio;
  TRandom& Random;
  GameFiles Files;
  int DesktopBitsPerPixel = 24;
  std::function<int()> ReadDesktopBitsPerPixel = nullptr;
};

class TForm1;

// Sees each frame of the form's own match with the input states its rules take (a recording):
// Frame before the rules, FrameDone after them.
class MatchRecorder {
 public:
  virtual ~MatchRecorder() = default;
  virtual void Frame(const TForm1& form, InputStates held) = 0;
  virtual void FrameDone() = 0;
};

// A match played from elsewhere (a replay, a network match). While the form has one, the match
// screen shows its frames, and the form's own match waits as it stands; when the screen leaves
// the match, the driver is let go and told so.
class MatchDriver {
 public:
  virtual ~MatchDriver() = default;
  // One frame, its input states read: steps, draws and sounds the driver's match.
  virtual void Frame(TForm1& form) = 0;
  virtual void Left(TForm1& form) = 0;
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
  int DesktopBitsPerPixel;  // as the program started (read at FormCreate where the environment says so)
  MatchRecorder* Recorder = nullptr;
  MatchDriver* Driver = nullptr;

  // The form finishes loading at nowMs: the timer starts waiting, the input
  // opens its devices, the sound device initialises itself, then FormCreate runs. An error escaping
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
  // Whether the game ends as it should: closed with its settings written (a
  // failure to write them was shown; the form closed all the same), not by a window error.
  bool EndedWell() const { return closeSaved_ && !windowFailed_; }

  // As the message loop calls them: errors shown in the dialog, the loop goes on.
  void DispatchTimer(int lagCount);
  void DispatchClick();
  // False when FormClose failed.
  bool DispatchClose();
  // An error out of the window's own events (the display made again after the
  // graphics device was reset): shown, the settings written, and the game ends.
  void DispatchWindowError(const std::exception& e);
  // One idle pass of the message loop.
  void Idle(uint32_t nowMs, bool active) { Timer.Idle(nowMs, active); }

 private:
  std::function<int()> readDesktopBitsPerPixel_;
  bool closed_ = false;
  bool closeSaved_ = false;
  bool windowFailed_ = false;
};

// The form's display at this picture size, made again only when it is not already (a match driver
// plays at its own match's size and gives the form's back when it ends).
void ShowAt(TForm1& form, int width, int height);

}  // namespace brastelon
