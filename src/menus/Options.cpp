#include "app/Form1.h"
#include "menus/MenuDrawing.h"
#include "menus/Menus.h"

namespace brastelon {

namespace {

constexpr int32_t kValueX = 350;  // the values' column
constexpr int32_t kFrameMargin = 2;  // the volume bar's frame around the bar's full reach

// In the order drawn: the heading, then the rows.
constexpr Caption kCaptions[] = {{"options", false, 100}, {"resolution", true, 200}, {"volume", true, 220},
                                 {"3d_sound", true, 240}, {"inerse", false, 260},    {"back", false, 280}};

}  // namespace

void OptionsFrame(TForm1& Form1) {
  GameState& S = Form1.State;
  auto& Items = Form1.DXImageList1.Items;
  const int W = Form1.DXDraw1.Display.Width, H = Form1.DXDraw1.Display.Height;
  const auto& portrait = Items.Find("kesto_2");
  // 1. The portrait drifts, as on the main menu.
  MovePortrait(Form1);
  // 2. At the right and bottom it is sent back whatever it was doing, so a
  //    portrait left past the edge by a smaller screen comes home.
  if (S.PortraitPos.X + portrait.Width() >= W) S.PortraitVel.X = -2;
  if (S.PortraitPos.Y + portrait.Height() >= H) S.PortraitVel.Y = -2;
  if (S.PortraitPos.X <= 0) S.PortraitVel.X = -S.PortraitVel.X;
  if (S.PortraitPos.Y <= 0) S.PortraitVel.Y = -S.PortraitVel.Y;
  // 3.-6. As on the main menu.
  DrawMenuBackground(Form1, kOptionsRows);
  // 7. The captions, each placed by its own width.
  DrawCaptions(Form1, kCaptions);
  // 8. The values.
  Surface* back = Form1.DXDraw1.GetSurface();
  if (S.Resolution == 0) Items.Find("640_x_480").Draw(back, kValueX, 200, 0);
  if (S.Resolution == 1) Items.Find("800_x_600").Draw(back, kValueX, 200, 0);
  if (S.Sound3D == 1) Items.Find("on").Draw(back, kValueX, 240, 0);
  if (S.Sound3D == 0) Items.Find("off").Draw(back, kValueX, 240, 0);
  // 9. The volume bar in its frame. The frame takes whatever pen the canvas
  //    holds: black on a fresh canvas, after that the none colour set below.
  TCanvas& Canvas = Form1.DXDraw1.Canvas();
  Canvas.Brush.SetStyle(bsClear);
  Canvas.Rectangle(S.VolumeBar.Left - kFrameMargin, S.VolumeBar.Top - kFrameMargin,
                   kVolumeBarRightMax + kFrameMargin, S.VolumeBar.Bottom + kFrameMargin);
  Canvas.Pen.Color = clNone;
  Canvas.Brush.SetStyle(bsSolid);
  Canvas.Rectangle(S.VolumeBar.Left, S.VolumeBar.Top, S.VolumeBar.Right, S.VolumeBar.Bottom);
  Canvas.Release();
  // 10.
  DrawPointer(Form1);
}

}  // namespace brastelon
