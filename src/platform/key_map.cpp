/*
 * Gives the SDL scancodes of a virtual-key code by place alone: letters and digits take their
 * US-keyboard positions whatever the layout, and the return value tells how many entries of `out`
 * were filled.
 */
#include "platform/key_map.h"

namespace brastelon {

int ScancodesFor(uint32_t vk, SDL_Scancode out[2]) {
  if (vk >= 'A' && vk <= 'Z') return out[0] = SDL_Scancode(SDL_SCANCODE_A + (vk - 'A')), 1;
  // SDL's digit scancodes begin with 1 and end with 0, so '0' needs its own case below.
  if (vk >= '1' && vk <= '9') return out[0] = SDL_Scancode(SDL_SCANCODE_1 + (vk - '1')), 1;
  if (vk >= 0x70 && vk <= 0x7B) return out[0] = SDL_Scancode(SDL_SCANCODE_F1 + (vk - 0x70)), 1;
  switch (vk) {
    case '0': return out[0] = SDL_SCANCODE_0, 1;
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

}  // namespace brastelon
