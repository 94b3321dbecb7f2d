#pragma once
// The sound hardware: the seam the sound device DXSound1 plays through, and
// the default output behind it, an SDL audio device.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace brastelon {

// The seam to the sound hardware.
class AudioOutput {
 public:
  // Renders `frames` interleaved frames of signed 16-bit samples into the
  // buffer; true while anything is still sounding after them.
  using Callback = std::function<bool(std::int16_t* samples, std::size_t frames)>;

  virtual ~AudioOutput() = default;
  // Opens the device for `freq` frames per second and `channels` interleaved
  // channels, starts calling `fill` (from the device's own thread). False
  // when no usable device exists; Error() then says why.
  virtual bool Open(int freq, int channels, Callback fill) = 0;
  // The stream that the open device takes from `fill`; 0 while closed.
  virtual int Rate() const = 0;
  virtual int Channels() const = 0;
  // Keeps `fill` from running in between (not re-entrant across threads).
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // Stops calling `fill` and releases the device; harmless when not open.
  virtual void Close() = 0;
  virtual std::string Error() const = 0;
};

// The default output device through SDL. Opened as asked (22050 Hz stereo
// S16 for the game); SDL converts that stream to whatever the hardware
// runs, so Rate() and Channels() always read back what was asked for.
//
// Once a buffer of silence has gone out with nothing left sounding, the
// device's thread waits until the next Unlock rather than sending silence
// every few milliseconds: a game sitting on its menus wakes nothing for its
// sound. Only on drivers that take the pause quietly: PulseAudio's (its
// server keeps the stream, and PipeWire's pulse server does too) and the
// dummy one. ALSA would report each pause as an underrun on standard error,
// PipeWire's own driver fills from its graph's realtime thread, and the disk
// driver's file is written in real time; they go on with silence.
class SdlAudioOutput : public AudioOutput {
 public:
  SdlAudioOutput() = default;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;
  ~SdlAudioOutput() override;

  bool Open(int freq, int channels, Callback fill) override;
  int Rate() const override { return rate_; }
  int Channels() const override { return channels_; }
  void Lock() override;
  void Unlock() override;
  void Close() override;
  std::string Error() const override { return error_; }

 private:
  static void Fill(void* self, std::uint8_t* stream, int len);

  std::uint32_t device_ = 0;
  bool subsystem_ = false;  // this output holds a reference on SDL's audio subsystem
  // Held by the device's thread while it fills, and between Lock and Unlock.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t unlocks_ = 0;    // Unlocks so far
  std::uint64_t quietAt_ = 0;    // and when the last buffer was filled
  bool pauseWhenSilent_ = false;
  bool silent_ = false;          // the last buffer was silence, and nothing was left sounding
  bool closing_ = false;
  int rate_ = 0;
  int channels_ = 0;
  Callback fill_;
  std::string error_;
};

}  // namespace brastelon
