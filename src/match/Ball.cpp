/*
 * Applies one ball rule at a time to the form's match: each wrapper hands its MatchView overload
 * to FormMatch, which plays any hits through HitSound afterwards.
 */
#include "match/Ball.h"

#include "app/Form1.h"
#include "app/Numeric.h"
#include "match/MatchFrame.h"
#include "match/MatchRules.h"

namespace brastelon {

void LeftServe(TForm1& Form1) {
  FormMatch(Form1, [](MatchView& m) { LeftServe(m); });
}
void WallBounces(TForm1& Form1) {
  FormMatch(Form1, [](MatchView& m) { WallBounces(m); });
}
void LeftPaddleContact(TForm1& Form1) {
  FormMatch(Form1, [](MatchView& m) { LeftPaddleContact(m); });
}
void RightPaddleContact(TForm1& Form1) {
  FormMatch(Form1, [](MatchView& m) { RightPaddleContact(m); });
}
void Scoring(TForm1& Form1) {
  FormMatch(Form1, [](MatchView& m) { Scoring(m); });
}

int32_t HitPan(int32_t x, int w) {
  // The quotient first, then the product; halves go to even.
  const long double half = (long double)w / 2;
  // At w 800 this is 17.5 per pixel, so x 0 gives 7000, x 400 gives 0 and x 800 gives -7000.
  const long double perPixel = 7000.0L / half;
  return int32_t(-RoundToInt(((long double)x - half) * perPixel));
}

void HitSound(TForm1& Form1, int32_t ballX) {
  TWaveCollectionItem& boom = Form1.DXWaveList1.Items.Find("boom");
  // With panning off, the sound plays with whatever pan it already holds.
  if (Form1.State.Sound3D == 1) boom.SetPan(HitPan(ballX, Form1.DXDraw1.Display.Width));
  boom.Play(false);
}

}  // namespace brastelon
