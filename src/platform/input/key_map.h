#pragma once
#include <SDL.h>

#include <cstdint>

#include "platform/input/key_labels.h"

namespace brastelon {

// The keys of the key table that are found by their place on the keyboard,
// whatever the layout: Enter (either Enter key), Escape, Space, Tab,
// Backspace, the arrows and F1 to F12, as the SDL scancodes that hold them
// down. Fills `out` and gives how many it filled (0 for any other code; the
// letters and digits are found by their label, ReadLetterKeys).
int ScancodesFor(uint32_t vk, SDL_Scancode out[2]);

// Whether a key's press switches between the whole screen and a window: Alt with either Enter
// key, or F11 (by their place, as the key table's own keys), not a repeat.
bool SwitchesWindow(const SDL_KeyboardEvent& key);
bool IsEnter(SDL_Scancode key);

// The letter and digit keys of the layout that SDL has now.
LetterKeys ReadLetterKeys();

}  // namespace brastelon
