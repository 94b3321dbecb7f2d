#pragma once
#include <SDL.h>

namespace brastelon {

// The game's window: borderless full screen at the desktop's size and at 0,0
// (without a window manager a smaller window is misplaced), with the game's
// icon. `refreshHz` gets the desktop's refresh rate. Null when it cannot be
// made, after a line on standard error.
SDL_Window* MakeWindow(int& refreshHz);

// The renderer that draws into the window: the graphics card's, with vsync;
// else, and where the card's is OpenGL emulated on the processor, SDL's own
// software renderer, drawing straight to the window's framebuffer. Null when
// neither can be made, after a line on standard error.
SDL_Renderer* MakeRenderer(SDL_Window* window);

// The format of the picture's texture: 5-6-5 for the graphics card, which
// converts it itself; for SDL's software renderer the window's own format, so
// that scaling the picture to the screen is a plain copy of pixels rather than
// a conversion.
Uint32 TextureFormat(SDL_Renderer* renderer, SDL_Window* window);

}  // namespace brastelon
