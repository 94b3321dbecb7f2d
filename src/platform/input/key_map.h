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

// The letter and digit keys of the layout that SDL has now.
LetterKeys ReadLetterKeys();

}  // namespace brastelon
