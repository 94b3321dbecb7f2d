/*
 * Carries the form's match through a frame: input is read once, the rules run, their hits are
 * played and the result is drawn. FormMatch lends the rules a MatchView whose references reach
 * into Form1.State, so their changes land there directly. It does not update the input itself, so
 * the held keys are as fresh as the last Update.
 */
#include "match/MatchFrame.h"

#include "app/Form1.h"
#include "app/Numeric.h"
#include "match/Ball.h"
#include "match/Scores.h"

namespace brastelon {

namespace {

constexpr uint16_t kFieldColour = 200;  // raw 5-6-5 value: a very dark blue

}  // namespace

// A width of 801 gives 400.5, which rounds to 400; 803 gives 401.5, which rounds to 402.
int64_t CentreLine(int width) { return RoundToInt((long double)width / 2); }

MatchSizes SizesOf(TForm1& Form1) {
  const auto& paddle = Form1.DXImageList1.Items.Find("raketka");
  const auto& ball = Form1.DXImageList1.Items.Find("boll");
  return {Form1.DXDraw1.Display.Width, Form1.DXDraw1.Display.Height, paddle.Width(), paddle.Height(),
          ball.Width(), ball.Height()};
}

void PlaySounds(TForm1& Form1, const MatchSounds& sounds) {
  for (int i = 0; i < sounds.Hits; ++i) HitSound(Form1, sounds.HitX[std::size_t(i)]);
}

void FormMatch(TForm1& Form1, const std::function<void(MatchView&)>& rules) {
  GameState& S = Form1.State;
  const MatchSizes sizes = SizesOf(Form1);
  MatchSounds sounds;
  MatchView m{S.Player1, S.Player2, S.Ball, S.PlayMode, sizes, Form1.Random, HeldStates(Form1.DXInput1), sounds};
  // The rules only note hits in sounds; playing waits until they have finished.
  rules(m);
  PlaySounds(Form1, sounds);
}

void PaddleLimits(TForm1& Form1) {
  FormMatch(Form1, [](MatchView& m) { PaddleLimits(m); });
}

void DrawMatch(TForm1& Form1, const MatchState& match) {
  Form1.DXDraw1.Fill(kFieldColour);
  // Later items over earlier ones.
  auto& Items = Form1.DXImageList1.Items;
  Surface* back = Form1.DXDraw1.GetSurface();
  Items.Find("game_fon").Draw(back, 0, 0, 0);
  DrawScores(Form1, match.Player1.Score, match.Player2.Score);
  Items.Find("raketka").Draw(back, match.Player1.X, match.Player1.Y, 0);
  Items.Find("raketka").Draw(back, match.Player2.X, match.Player2.Y, 0);
  Items.Find("boll").Draw(back, match.Ball.X, match.Ball.Y, 0);
}

void MatchFrame(TForm1& Form1) {
  GameState& S = Form1.State;
  // 2. One input update for the whole frame (1., clearing, is the drawing's first step).
  Form1.DXInput1.Update();
  // A driver takes over the rest of the frame, so neither the rules nor the drawing below run
  // here.
  if (Form1.Driver) return Form1.Driver->Frame(Form1);
  // 3.-11. The rules.
  FormMatch(Form1, [&](MatchView& m) {
    // Called before the step, while the state is still the one these keys will act on.
    if (Form1.Recorder) Form1.Recorder->Frame(Form1, m.Held);
    MatchStep(m);
    if (Form1.Recorder) Form1.Recorder->FrameDone();
  });
  // 12. Drawing.
  DrawMatch(Form1, MatchState{S.Player1, S.Player2, S.Ball});
}

}  // namespace brastelon
