#pragma once
// The rows of the main menu and the options screen, which decide both the highlight band and
// what a click does.
#include <array>
#include <cstdint>
#include <span>

namespace brastelon {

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

}  // namespace brastelon
