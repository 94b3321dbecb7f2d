// Compiled with one layer's include path: it must fail where SDL has no place.
#include <SDL.h>

int LayerProbe() { return SDL_MAJOR_VERSION; }
