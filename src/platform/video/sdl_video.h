#pragma once

namespace brastelon {

// Starts SDL's video on a real display. Where SDL finds neither X11 nor Wayland
// it falls back to drawing off the screen, where no one would see the game:
// that counts as no display unless it was asked for. False when there is none,
// with SDL's error set.
bool StartVideo();

// Whether SDL's video runs without a screen (the dummy or off-screen driver),
// where no one could see or dismiss a window or a dialog.
bool HeadlessVideo();

// The bits per pixel of the desktop, 24 when there is no display to ask.
int DesktopBitsPerPixel();
// The width in pixels of the first screen's desktop, 0 when there is no display to ask.
int DesktopWidth();

}  // namespace brastelon
