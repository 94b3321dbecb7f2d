/*
 * Feeds the form's frames into a log, and plays a logged match back by stepping a separate match
 * and drawing its state on the form.
 */
#include "net/ReplayForm.h"

#include "match/MatchFrame.h"

namespace brastelon {

void ReplayRecorder::Frame(const TForm1& form, InputStates held) {
  log_.Frame(form.DXDraw1.Display.Width, form.DXDraw1.Display.Height, form.State.PlayMode, held);
}

ReplayPlayer::ReplayPlayer(TForm1& form, Replay replay) : match_(std::move(replay), SizesOf(form)) {}

void ReplayPlayer::Start(TForm1& form) {
  // Taken before the first frame shows the replay's own size, since Left returns the display to
  // these values.
  localWidth_ = form.DXDraw1.Display.Width;
  localHeight_ = form.DXDraw1.Display.Height;
  form.Driver = this;
  form.State.GameScreen = kMatchScreen;
}

void ReplayPlayer::Frame(TForm1& form) {
  if (!match_.Next()) {
    over_ = true;
    match_.Release();
    form.State.GameScreen = kMainMenuScreen;
    // Release dropped only the log's bytes, so the last stepped state is still there to draw.
    DrawMatch(form, match_.Match().State);
    return;
  }
  ShowAt(form, match_.Width(), match_.Height());
  PlaySounds(form, match_.Step());
  DrawMatch(form, match_.Match().State);
}

void ReplayPlayer::Left(TForm1& form) {
  over_ = true;
  match_.Release();
  ShowAt(form, localWidth_, localHeight_);
}

}  // namespace brastelon
