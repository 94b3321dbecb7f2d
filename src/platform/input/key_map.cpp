/*
 * Ties virtual-key codes to SDL's keys in two ways: a fixed table gives the scancodes of keys
 * found by place, while ReadLetterKeys walks the scancodes and asks SDL for the current layout's
 * labels. Its result is a snapshot, so a changed layout needs a new call.
 */
#include "platform/input/key_map.h"

#include <vector>

namespace brastelon {

int ScancodesFor(uint32_t vk, SDL_Scancode out[2]) {
  // Both ranges run without gaps, so 0x7B, 11 past 0x70, gives F12.
  if (vk >= 0x70 && vk <= 0x7B) return out[0] = SDL_Scancode(SDL_SCANCODE_F1 + (vk - 0x70)), 1;
  switch (vk) {
    case 0x0D: return out[0] = SDL_SCANCODE_RETURN, out[1] = SDL_SCANCODE_KP_ENTER, 2;  // either Enter key
    case 0x1B: return out[0] = SDL_SCANCODE_ESCAPE, 1;
    case 0x20: return out[0] = SDL_SCANCODE_SPACE, 1;
    case 0x25: return out[0] = SDL_SCANCODE_LEFT, 1;
    case 0x26: return out[0] = SDL_SCANCODE_UP, 1;
    case 0x27: return out[0] = SDL_SCANCODE_RIGHT, 1;
    case 0x28: return out[0] = SDL_SCANCODE_DOWN, 1;
    case 0x09: return out[0] = SDL_SCANCODE_TAB, 1;
    case 0x08: return out[0] = SDL_SCANCODE_BACKSPACE, 1;
    default: return 0;
  }
}

bool IsEnter(SDL_Scancode key) { return key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER; }

bool SwitchesWindow(const SDL_KeyboardEvent& key) {
  if (key.type != SDL_KEYDOWN || key.repeat) return false;
  // KMOD_ALT matches the left or the right Alt; F11 switches with or without modifiers.
  return key.keysym.scancode == SDL_SCANCODE_F11 || (IsEnter(key.keysym.scancode) && (key.keysym.mod & KMOD_ALT));
}

LetterKeys ReadLetterKeys() {
  std::vector<LabelledKey> keyboard;
  for (int s = SDL_SCANCODE_UNKNOWN + 1; s < SDL_NUM_SCANCODES; ++s) {
    LabelledKey key;
    key.Place = s;
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) key.UsLabel = char32_t(U'A' + (s - SDL_SCANCODE_A));
    // SDL's scancodes put 0 after 9, so 1 to 9 map by offset and 0 is set apart.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) key.UsLabel = char32_t(U'1' + (s - SDL_SCANCODE_1));
    if (s == SDL_SCANCODE_0) key.UsLabel = U'0';
    // A key without a character of its own (a keypad key, a modifier) has a code marked as a scancode's.
    const SDL_Keycode label = SDL_GetKeyFromScancode(SDL_Scancode(s));
    if (label > 0 && !(label & SDLK_SCANCODE_MASK)) key.Label = char32_t(label);
    if (key.UsLabel || key.Label) keyboard.push_back(key);
  }
  return LetterKeys(keyboard);
}

}  // namespace brastelon
