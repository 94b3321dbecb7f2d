/*
 * Draws the shared layers of a menu frame, back to front. DrawMenuBackground stores the pointer's
 * position in the state, and HighlightRow and DrawPointer both use that stored value, so the band
 * and the pointer agree within a frame.
 */
#include "menus/MenuDrawing.h"

#include "app/Form1.h"
#include "app/Numeric.h"

namespace brastelon {

namespace {

constexpr int kHighlightAlpha = 155;  // of 255

}  // namespace

void MovePortrait(TForm1& Form1) {
  GameState& S = Form1.State;
  S.PortraitPos.X += S.PortraitVel.X;
  S.PortraitPos.Y += S.PortraitVel.Y;
}

void DrawMenuBackground(TForm1& Form1, std::span<const MenuRow> rows) {
  GameState& S = Form1.State;
  Form1.DXDraw1.Fill(kMenuColour);
  // Must come before HighlightRow, which picks its row from this position.
  S.CursorPos = Form1.DXDraw1.CursorPos();
  Form1.DXImageList1.Items.Find("kesto_2").Draw(Form1.DXDraw1.GetSurface(), S.PortraitPos.X, S.PortraitPos.Y, 0);
  HighlightRow(Form1, rows);
}

void HighlightRow(TForm1& Form1, std::span<const MenuRow> rows) {
  const int row = RowAt(rows, Form1.State.CursorPos.Y);
  // Row bounds are excluded, so a pointer exactly on Y 200 in the main menu gets no band.
  if (row == 0) return;
  const MenuRow& band = rows[std::size_t(row - 1)];
  // The whole highlight picture stretched over the band's 20 pixel rows, full width.
  Form1.DXImageList1.Items.Find("change_1")
      .DrawAlpha(Form1.DXDraw1.GetSurface(), TRect{0, band.Top, Form1.DXDraw1.Display.Width, band.Bottom}, 0,
                 kHighlightAlpha);
}

void DrawCaptions(TForm1& Form1, std::span<const Caption> captions) {
  const int W = Form1.DXDraw1.Display.Width;
  for (const Caption& caption : captions) {
    const auto& item = Form1.DXImageList1.Items.Find(caption.Name);
    const long double shift = caption.LeftColumn ? (long double)W / 3 : 0;
    item.Draw(Form1.DXDraw1.GetSurface(), CentredX(W, item.Width(), shift), caption.Y, 0);
  }
}

void DrawPointer(TForm1& Form1) {
  const TPoint at = Form1.State.CursorPos;
  Form1.DXImageList1.Items.Find("cursor_1").Draw(Form1.DXDraw1.GetSurface(), at.X, at.Y, 0);
}

int32_t CentredX(int W, int w, long double shift) {
  // With W 640, w 101 and no shift, 320 - 50.5 = 269.5 rounds to 270; w 103 gives 268.5, which
  // rounds to 268.
  return int32_t(RoundToInt((long double)W / 2 - (long double)w / 2 - shift));
}

}  // namespace brastelon
