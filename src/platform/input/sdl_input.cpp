#include "platform/input/sdl_input.h"

#include <algorithm>

#include "platform/input/key_map.h"

namespace brastelon {

SdlInput::~SdlInput() {
  if (joystick_) SDL_JoystickClose(joystick_);
}

void SdlInput::Open() {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;  // no joystick then
  OpenFirst();
}

bool SdlInput::KeyDown(uint32_t vk) {
  int n = 0;
  const Uint8* keys = SDL_GetKeyboardState(&n);
  if (LetterKeys::LetterOrDigit(vk)) {
    if (lettersStale_ && SDL_WasInit(SDL_INIT_VIDEO)) {
      letters_ = ReadLetterKeys();
      lettersStale_ = false;
    }
    for (int place : letters_.Places(vk))
      if (place < n && keys[place]) return true;
    return false;
  }
  SDL_Scancode codes[2];
  for (int i = 0, k = ScancodesFor(vk, codes); i < k; ++i)
    if (codes[i] < n && keys[codes[i]]) return true;
  return false;
}

JoystickReading SdlInput::Joystick() {
  JoystickReading r;
  if (!joystick_ || !SDL_JoystickGetAttached(joystick_)) return r;
  SDL_JoystickUpdate();
  r.Attached = true;
  const int axes = SDL_JoystickNumAxes(joystick_);
  if (axes > 0) r.X = SDL_JoystickGetAxis(joystick_, 0);
  if (axes > 1) r.Y = SDL_JoystickGetAxis(joystick_, 1);
  if (axes > 2) r.Z = SDL_JoystickGetAxis(joystick_, 2);
  for (int b = 0, n = std::min(SDL_JoystickNumButtons(joystick_), 32); b < n; ++b)
    if (SDL_JoystickGetButton(joystick_, b)) r.Buttons |= 1u << b;
  return r;
}

void SdlInput::HandleEvent(const SDL_Event& e) {
  if (e.type == SDL_KEYMAPCHANGED || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)) {
    lettersStale_ = true;
  } else if (e.type == SDL_JOYDEVICEADDED && !joystick_) {
    joystick_ = SDL_JoystickOpen(e.jdevice.which);  // a device index here
  } else if (e.type == SDL_JOYDEVICEREMOVED && joystick_ &&
             SDL_JoystickInstanceID(joystick_) == e.jdevice.which) {  // an instance id here
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    OpenFirst();
  }
}

void SdlInput::OpenFirst() {
  for (int i = 0, n = SDL_NumJoysticks(); i < n && !joystick_; ++i) joystick_ = SDL_JoystickOpen(i);
}

}  // namespace brastelon
