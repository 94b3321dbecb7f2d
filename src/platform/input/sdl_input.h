#pragma once
#include <SDL.h>

#include <functional>
#include <utility>

#include "platform/components/display.h"
#include "platform/components/input.h"
#include "platform/input/key_labels.h"

namespace brastelon {

// The input behind the game's input component: SDL's keyboard state, read
// through the key map (letters and digits by their label under the layout of
// the moment), and the first attached joystick, which follows devices plugged
// in and out. A pad SDL's game-controller database knows (or the mappings of
// SDL_GAMECONTROLLERCONFIG) is read as a game controller and numbered as an
// Xbox-layout pad always was, whatever its make; any other joystick gives its
// own numbers. The game's window is in front while its presenter is active.
class SdlInput final : public InputSource {
 public:
  // startEvents, where given, starts SDL's events as the devices open.
  explicit SdlInput(Presenter& presenter, std::function<void()> startEvents = nullptr)
      : presenter_(presenter), startEvents_(std::move(startEvents)) {}
  ~SdlInput() override;
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // Starts SDL's joysticks and game controllers and opens the first joystick attached; without
  // them there is no joystick.
  void Open() override;

  bool Foreground() override { return presenter_.Active(); }
  bool KeyDown(uint32_t vk) override;
  JoystickReading Joystick() override;

  // A joystick plugged in or out; the keyboard's layout changed.
  void HandleEvent(const SDL_Event& e);

 private:
  void OpenFirst();
  void OpenDevice(int index);
  void Close();
  Presenter& presenter_;
  std::function<void()> startEvents_;
  SDL_GameController* pad_ = nullptr;  // the joystick as a game controller, when SDL knows its layout
  SDL_Joystick* joystick_ = nullptr;   // the joystick itself (the pad's own, when there is one)
  // Read again at the first key looked at after the layout may have changed:
  // SDL takes the layout when its video starts, without telling.
  LetterKeys letters_;
  bool lettersStale_ = true;
  bool switchingEnter_ = false;  // the Enter of an Alt+Enter, not yet let go
};

}  // namespace brastelon
