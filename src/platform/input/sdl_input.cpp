#include "platform/input/sdl_input.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/input/key_map.h"

namespace brastelon {

namespace {

constexpr uint32_t kEnterKey = 0x0D;  // the virtual-key code of either Enter key

// A pad's buttons numbered as the original's platform numbered an Xbox-layout pad: A is button 1,
// the right stick's click button 10 (and so Escape).
constexpr SDL_GameControllerButton kPadButtons[] = {
    SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,         SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_START,     SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};

// The left stick as X and Y; a direction of the D-pad pushes its axis all the way.
JoystickReading ReadPad(SDL_GameController* pad) {
  JoystickReading r;
  r.Attached = true;
  r.X = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  r.Y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
  if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) r.X = SDL_JOYSTICK_AXIS_MIN;
  if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) r.X = SDL_JOYSTICK_AXIS_MAX;
  if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) r.Y = SDL_JOYSTICK_AXIS_MIN;
  if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) r.Y = SDL_JOYSTICK_AXIS_MAX;
  for (size_t b = 0; b < std::size(kPadButtons); ++b)
    if (SDL_GameControllerGetButton(pad, kPadButtons[b])) r.Buttons |= 1u << b;
  return r;
}

// Any other joystick: its first three axes and its first 32 buttons by their own numbers.
JoystickReading ReadJoystick(SDL_Joystick* joystick) {
  JoystickReading r;
  r.Attached = true;
  const int axes = SDL_JoystickNumAxes(joystick);
  if (axes > 0) r.X = SDL_JoystickGetAxis(joystick, 0);
  if (axes > 1) r.Y = SDL_JoystickGetAxis(joystick, 1);
  if (axes > 2) r.Z = SDL_JoystickGetAxis(joystick, 2);
  for (int b = 0, n = std::min(SDL_JoystickNumButtons(joystick), 32); b < n; ++b)
    if (SDL_JoystickGetButton(joystick, b)) r.Buttons |= 1u << b;
  return r;
}

}  // namespace

SdlInput::~SdlInput() { Close(); }

void SdlInput::Open() {
  if (startEvents_) std::exchange(startEvents_, nullptr)();
  // The game controllers start the joysticks with them, and take SDL_GAMECONTROLLERCONFIG's mappings.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;  // none then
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
  bool down = false;
  for (int i = 0, k = ScancodesFor(vk, codes); i < k; ++i)
    if (codes[i] < n && keys[codes[i]]) down = true;
  if (vk == kEnterKey) {
    // Alt+Enter switches between the whole screen and a window: while Alt is down Enter holds
    // nothing, nor does the Enter that switched until it is let go (Alt may go first).
    if (!down) switchingEnter_ = false;
    const bool alt = keys[SDL_SCANCODE_LALT] || keys[SDL_SCANCODE_RALT];
    if (alt || switchingEnter_) return false;
  }
  return down;
}

JoystickReading SdlInput::Joystick() {
  if (!joystick_ || !SDL_JoystickGetAttached(joystick_)) return {};
  SDL_JoystickUpdate();
  return pad_ ? ReadPad(pad_) : ReadJoystick(joystick_);
}

void SdlInput::HandleEvent(const SDL_Event& e) {
  if (e.type == SDL_KEYMAPCHANGED || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)) {
    lettersStale_ = true;
  } else if (e.type == SDL_KEYDOWN && SwitchesWindow(e.key) && IsEnter(e.key.keysym.scancode)) {
    switchingEnter_ = true;
  } else if (e.type == SDL_JOYDEVICEADDED && !joystick_) {
    OpenDevice(e.jdevice.which);  // a device index here
  } else if (e.type == SDL_JOYDEVICEREMOVED && joystick_ &&
             SDL_JoystickInstanceID(joystick_) == e.jdevice.which) {  // an instance id here
    Close();
    OpenFirst();
  }
}

void SdlInput::OpenFirst() {
  for (int i = 0, n = SDL_NumJoysticks(); i < n && !joystick_; ++i) OpenDevice(i);
}

void SdlInput::OpenDevice(int index) {
  if (SDL_IsGameController(index)) pad_ = SDL_GameControllerOpen(index);
  joystick_ = pad_ ? SDL_GameControllerGetJoystick(pad_) : SDL_JoystickOpen(index);
}

void SdlInput::Close() {
  if (pad_)
    SDL_GameControllerClose(pad_);  // its joystick with it
  else if (joystick_)
    SDL_JoystickClose(joystick_);
  pad_ = nullptr;
  joystick_ = nullptr;
}

}  // namespace brastelon
