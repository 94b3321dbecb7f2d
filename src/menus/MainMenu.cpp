#include "app/Form1.h"
#include "menus/MenuDrawing.h"
#include "menus/Menus.h"

namespace brastelon {

namespace {

// In the order drawn, each centred.
constexpr Caption kCaptions[] = {{"one_player", false, 180}, {"two_player", false, 200}, {"options", false, 220},
                                 {"exit_1", false, 240},     {"kesto_1", false, 300},    {"brastelon", false, 100}};

}  // namespace

void MainMenuFrame(TForm1& Form1) {
  GameState& S = Form1.State;
  const int W = Form1.DXDraw1.Display.Width, H = Form1.DXDraw1.Display.Height;
  const auto& portrait = Form1.DXImageList1.Items.Find("kesto_2");
  // 1. The portrait drifts.
  MovePortrait(Form1);
  // 2. It turns at the edges; each test on the moved position, a corner turns both ways.
  if (S.PortraitPos.X + portrait.Width() >= W) S.PortraitVel.X = -S.PortraitVel.X;
  if (S.PortraitPos.Y + portrait.Height() >= H) S.PortraitVel.Y = -S.PortraitVel.Y;
  if (S.PortraitPos.X <= 0) S.PortraitVel.X = -S.PortraitVel.X;
  if (S.PortraitPos.Y <= 0) S.PortraitVel.Y = -S.PortraitVel.Y;
  // 3.-6. The plain colour, the pointer's position, the portrait, and the band under the pointer's row.
  DrawMenuBackground(Form1, kMainMenuRows);
  // 7. Captions, credits and title, each centred by its own width.
  DrawCaptions(Form1, kCaptions);
  // 8. The pointer over everything.
  DrawPointer(Form1);
}

}  // namespace brastelon
