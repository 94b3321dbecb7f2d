#pragma once
// What the main menu, the options screen and the clicks share: the rows, the
// highlight band, the centred captions and the portrait's drift.
#include <array>
#include <cstdint>
#include <span>

namespace brastelon {

class TForm1;

// A row is the band between two fixed Y values, both bounds left out.
struct MenuRow {
  int32_t Top;
  int32_t Bottom;
};

// One player, two players, options, exit.
inline constexpr std::array<MenuRow, 4> kMainMenuRows{{{180, 200}, {200, 220}, {220, 240}, {240, 260}}};
// Resolution, volume, 3d sound, the inert row, back.
inline constexpr std::array<MenuRow, 5> kOptionsRows{{{200, 220}, {220, 240}, {240, 260}, {260, 280}, {280, 300}}};

// The number (from 1) of the row that Y lies on, or 0 for none.
// The bands of a screen do not overlap, so Y lies on one row at most.
inline int RowAt(std::span<const MenuRow> rows, int32_t y) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Top < y && y < rows[i].Bottom) return int(i) + 1;
  return 0;
}

// The plain colour under both menus, stored raw: a very dark blue.
inline constexpr uint16_t kMenuColour = 200;

// The portrait's first step: X, then Y, by its velocity.
void MovePortrait(TForm1& Form1);
// The translucent band across the full width under the row that the pointer is on.
void HighlightRow(TForm1& Form1, std::span<const MenuRow> rows);
// X of an item of width w centred on the screen, moved left by `shift`;
// halves of W and w taken as reals, rounded halves to even.
int32_t CentredX(int W, int w, long double shift = 0);

}  // namespace brastelon
