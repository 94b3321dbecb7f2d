#pragma once
// What the main menu and the options screen draw alike: the plain colour, the drifting portrait,
// the highlight band under the pointer's row, the captions and the pointer.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menus/MenuRows.h"

namespace brastelon {

class TForm1;
class TCanvas;

// The plain colour under both menus, stored raw: a very dark blue.
inline constexpr uint16_t kMenuColour = 200;

// A caption picture placed by its own width: centred on the screen, or in the left column, a
// third of the screen left of the centre.
struct Caption {
  const char* Name;
  bool LeftColumn;
  int32_t Y;
};

// The portrait's first step: X, then Y, by its velocity.
void MovePortrait(TForm1& Form1);
// The plain colour, the pointer's position read, the portrait where it drifted, and the band
// under the row that the pointer is on.
void DrawMenuBackground(TForm1& Form1, std::span<const MenuRow> rows);
// The translucent band across the full width under the row that the pointer is on.
void HighlightRow(TForm1& Form1, std::span<const MenuRow> rows);
// The captions in the order given.
void DrawCaptions(TForm1& Form1, std::span<const Caption> captions);
// The pointer picture at the pointer's position, over everything.
void DrawPointer(TForm1& Form1);
// The text in lines that the canvas's font draws within `width` pixels: broken between words, and
// a word wider than a line (a long path) after a '/' where it has one, else within it.
std::vector<std::string> LinesWithin(TCanvas& canvas, std::string_view text, int width);
// X of an item of width w centred on the screen, moved left by `shift`;
// halves of W and w taken as reals, rounded halves to even.
int32_t CentredX(int W, int w, long double shift = 0);

}  // namespace brastelon
