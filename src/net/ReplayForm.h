#pragma once
// Recording the form's own match, and playing a replay on the form's screen.
#include <string>

#include "app/Form1.h"
#include "net/Replay.h"

namespace brastelon {

// Keeps each frame of the form's match in a log.
class ReplayRecorder : public MatchRecorder {
 public:
  explicit ReplayRecorder(ReplayLog& log) : log_(log) {}
  void Frame(const TForm1& form, InputStates held) override;
  void FrameDone() override { log_.FrameDone(); }

 private:
  ReplayLog& log_;
};

// Shows a replay frame for frame on the match screen, at its own picture sizes; when it ends or
// the player leaves it (Escape), the main menu comes back with the display as it was.
class ReplayPlayer : public MatchDriver {
 public:
  ReplayPlayer(TForm1& form, Replay replay);
  // Starts it: the match screen shows the replay.
  void Start(TForm1& form);
  void Frame(TForm1& form) override;
  void Left(TForm1& form) override;
  const MatchValue& Match() const { return match_.Match(); }
  bool Over() const { return over_; }

 private:
  ReplayMatch match_;
  int localWidth_ = 0, localHeight_ = 0;
  bool over_ = false;
};

}  // namespace brastelon
