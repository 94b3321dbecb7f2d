#include "app/Form1.h"
#include "app/Numeric.h"
#include "menus/MenuRows.h"
#include "menus/Menus.h"

namespace brastelon {

namespace {

constexpr int kHighlightAlpha = 155;  // of 255

struct Caption {
  const char* Name;
  int32_t Y;
};

// In the order drawn.
constexpr Caption kCaptions[] = {{"one_player", 180}, {"two_player", 200}, {"options", 220},
                                 {"exit_1", 240},     {"kesto_1", 300},    {"brastelon", 100}};

}  // namespace

void MovePortrait(TForm1& Form1) {
  GameState& S = Form1.State;
  S.PortraitPos.X += S.PortraitVel.X;
  S.PortraitPos.Y += S.PortraitVel.Y;
}

void HighlightRow(TForm1& Form1, std::span<const MenuRow> rows) {
  const int row = RowAt(rows, Form1.State.CursorPos.Y);
  if (row == 0) return;
  const MenuRow& band = rows[std::size_t(row - 1)];
  // The whole highlight picture stretched over the band's 20 pixel rows, full width.
  Form1.DXImageList1.Items.Find("change_1")
      .DrawAlpha(Form1.DXDraw1.GetSurface(), TRect{0, band.Top, Form1.DXDraw1.Display.Width, band.Bottom}, 0,
                 kHighlightAlpha);
}

int32_t CentredX(int W, int w, long double shift) {
  return int32_t(RoundToInt((long double)W / 2 - (long double)w / 2 - shift));
}

void MainMenuFrame(TForm1& Form1) {
  GameState& S = Form1.State;
  auto& Items = Form1.DXImageList1.Items;
  const int W = Form1.DXDraw1.Display.Width, H = Form1.DXDraw1.Display.Height;
  const auto& portrait = Items.Find("kesto_2");
  // 1. The portrait drifts.
  MovePortrait(Form1);
  // 2. It turns at the edges; each test on the moved position, a corner turns both ways.
  if (S.PortraitPos.X + portrait.Width() >= W) S.PortraitVel.X = -S.PortraitVel.X;
  if (S.PortraitPos.Y + portrait.Height() >= H) S.PortraitVel.Y = -S.PortraitVel.Y;
  if (S.PortraitPos.X <= 0) S.PortraitVel.X = -S.PortraitVel.X;
  if (S.PortraitPos.Y <= 0) S.PortraitVel.Y = -S.PortraitVel.Y;
  // 3.
  Form1.DXDraw1.Fill(kMenuColour);
  // 4.
  S.CursorPos = Form1.DXDraw1.CursorPos();
  // 5.
  Surface* back = Form1.DXDraw1.GetSurface();
  portrait.Draw(back, S.PortraitPos.X, S.PortraitPos.Y, 0);
  // 6. The band under the pointer's row.
  HighlightRow(Form1, kMainMenuRows);
  // 7. Captions, credits and title, each centred by its own width.
  for (const Caption& caption : kCaptions) {
    const auto& item = Items.Find(caption.Name);
    item.Draw(back, CentredX(W, item.Width()), caption.Y, 0);
  }
  // 8. The pointer over everything.
  Items.Find("cursor_1").Draw(back, S.CursorPos.X, S.CursorPos.Y, 0);
}

}  // namespace brastelon
