#pragma once
// The mixer of the sound device: voices of the sound items summed into the
// device's interleaved stereo 16-bit stream. No SDL in here, so it runs in
// tests and benchmarks without a device.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace brastelon {

// A PCM recording, 16-bit signed samples, interleaved when stereo.
struct Recording {
  int Rate = 0;      // sample frames per second
  int Channels = 0;  // 1 or 2
  std::vector<std::int16_t> Samples;

  std::size_t Frames() const { return Channels > 0 ? Samples.size() / std::size_t(Channels) : 0; }
};

// Reads a RIFF WAVE file holding 16-bit PCM, mono or stereo. A file that is
// not such a recording, or is cut short, throws PlatformError naming `name`
// and what is wrong.
Recording ParseWave(std::span<const std::uint8_t> bytes, const std::string& name);

// Amplitude factor of an attenuation in hundredths of a decibel:
// 10^(hundredths / 2000); exactly 0 at -10000 and below, 1 at 0.
float AttenuationGain(int hundredths);

// Factors for the left and right channel of a voice.
struct StereoGain {
  float Left = 1.0f;
  float Right = 1.0f;
};

// The gains of a volume (0 full, -10000 silence) and a pan (negative values
// weaken the right channel, positive ones the left; +-10000 leaves one
// channel alone), both in hundredths of a decibel.
StereoGain VolumePanGain(int volume, int pan);

class Mixer {
 public:
  explicit Mixer(int output_rate = 22050);

  // Frames per second of the stream that Render fills. Voices keep their
  // position; a voice started afterwards steps at the new ratio.
  void SetOutputRate(int rate);
  int OutputRate() const { return output_rate_; }

  // Starts `recording` once from its beginning, at its own rate, on the first
  // voice of `owner` that is not playing, or on a new voice when all of them
  // are. Returns the voice's number, for Playing().
  std::size_t Start(std::uint64_t owner, std::shared_ptr<const Recording> recording, StereoGain gain);

  bool Playing(std::size_t voice) const { return voice < voices_.size() && voices_[voice].playing; }
  // Voices ever made for `owner`, playing or not.
  std::size_t VoiceCount(std::uint64_t owner) const;
  std::size_t PlayingCount() const;
  // Silences every voice; the voices stay for reuse.
  void StopAll();

  // Fills `frames` stereo frames (2 * frames samples) with the sum of the
  // playing voices, saturated to the 16-bit range. Voices that reach their
  // end stop. Allocates nothing.
  void Render(std::int16_t* out, std::size_t frames);

 private:
  struct Voice {
    std::uint64_t owner = 0;
    std::shared_ptr<const Recording> recording;
    StereoGain gain;
    std::uint64_t position = 0;  // in source frames, 32.32 fixed point
    std::uint64_t step = 0;      // source frames per output frame, 32.32
    bool playing = false;
  };

  // Adds one voice into `acc` (interleaved stereo) for `frames` frames.
  static void MixVoice(Voice& v, float* acc, std::size_t frames);

  static constexpr std::size_t kChunkFrames = 256;
  int output_rate_;
  std::vector<Voice> voices_;
  std::array<float, 2 * kChunkFrames> acc_{};
};

}  // namespace brastelon
