#pragma once
#include <SDL.h>

#include <cstdint>

namespace brastelon {

// The keys of the key table, by virtual-key code, as the SDL scancodes that
// hold them down: letters and digits by their place on the keyboard, Enter as
// either Enter key. Fills `out` and gives how many it filled (0 for a code
// that no key gives).
int ScancodesFor(uint32_t vk, SDL_Scancode out[2]);

}  // namespace brastelon
