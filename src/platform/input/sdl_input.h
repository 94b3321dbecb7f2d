#pragma once
#include <SDL.h>

#include "platform/components/display.h"
#include "platform/components/input.h"
#include "platform/input/key_labels.h"

namespace brastelon {

// The input behind the game's input component: SDL's keyboard state, read
// through the key map (letters and digits by their label under the layout of
// the moment), and the first attached joystick, which follows devices plugged
// in and out. The game's window is in front while its presenter is active.
class SdlInput final : public InputSource {
 public:
  explicit SdlInput(Presenter& presenter) : presenter_(presenter) {}
  ~SdlInput() override;
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // Starts SDL's joysticks and opens the first one attached; without them there is no joystick.
  void Open();

  bool Foreground() override { return presenter_.Active(); }
  bool KeyDown(uint32_t vk) override;
  JoystickReading Joystick() override;

  // A joystick plugged in or out; the keyboard's layout changed.
  void HandleEvent(const SDL_Event& e);

 private:
  void OpenFirst();
  Presenter& presenter_;
  SDL_Joystick* joystick_ = nullptr;
  // Read again at the first key looked at after the layout may have changed:
  // SDL takes the layout when its video starts, without telling.
  LetterKeys letters_;
  bool lettersStale_ = true;
};

}  // namespace brastelon
