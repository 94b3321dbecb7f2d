#pragma once
// A sound card pumped by hand: what the game plays is heard only when asked.
#include <cstddef>
#include <string>

#include "platform/components/sound.h"

namespace brastelon::testing {

struct Speakers {
  AudioOutput::Callback fill;
};

class SpeakerOutput : public AudioOutput {
 public:
  explicit SpeakerOutput(Speakers& s) : s_(s) {}
  bool Open(int, int, Callback fill) override {
    s_.fill = std::move(fill);
    return true;
  }
  int Rate() const override { return s_.fill ? 22050 : 0; }
  int Channels() const override { return s_.fill ? 2 : 0; }
  void Lock() override {}
  void Unlock() override {}
  void Close() override { s_.fill = nullptr; }
  std::string Error() const override { return ""; }

 private:
  Speakers& s_;
};

struct Level {
  int left = 0, right = 0;  // the loudest sample of each channel
};

// Plays this many frames of everything started so far.
Level PlayOut(Speakers& speakers, std::size_t frames);

// Where a sound was heard from: L or R (the other channel under a hundredth
// of it), C (both alike), ? (between) or - (silence).
char Side(Level heard);

}  // namespace brastelon::testing
