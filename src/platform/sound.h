#pragma once
// The sound device DXSound1 and the sound list DXWaveList1 with its items:
// overlapping voices with volume and pan, mixed by our Mixer into an audio
// output (an SDL audio device in the game, a hand-pumped stand-in in tests).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mixer.h"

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

// The sound device DXSound1.
class TDXSound {
 public:
  static constexpr int kRate = 22050;  // the rate of the game's recordings
  static constexpr int kChannels = 2;

  // On the SDL output.
  TDXSound();
  explicit TDXSound(std::unique_ptr<AudioOutput> output);
  TDXSound(const TDXSound&) = delete;
  TDXSound& operator=(const TDXSound&) = delete;
  ~TDXSound();

  // The device's own initialisation while the form loads. No usable device
  // ("DirectSound cannot be initialized") is swallowed with one line on
  // standard error, and the device stays uninitialised; a device that opens
  // in a stream the mixer cannot fill throws "Primary Buffer cannot be made".
  void Initialize();
  bool Initialized() const { return initialized_; }
  // Closes the device; the items keep their voices, silent.
  void Finalize();

  // --- for the sound items ------------------------------------------------------
  // A number that tells one item's voices from another's.
  std::uint64_t NewOwner() { return ++last_owner_; }
  // Starts the recording on a voice of `owner`, under the device lock;
  // returns the voice. Only while initialised.
  std::size_t StartVoice(std::uint64_t owner, std::shared_ptr<const Recording> recording, StereoGain gain);
  bool VoicePlaying(std::size_t voice);
  std::size_t VoiceCount(std::uint64_t owner);

 private:
  class DeviceLock;

  std::unique_ptr<AudioOutput> output_;
  Mixer mixer_;
  bool initialized_ = false;
  std::uint64_t last_owner_ = 0;
};

// One named recording of the sound list, with its volume, pan and voices.
class TWaveCollectionItem {
 public:
  // Throws PlatformError when the bytes are not a 16-bit PCM WAVE file.
  TWaveCollectionItem(TDXSound& sound, std::string name, std::span<const std::uint8_t> wave);
  TWaveCollectionItem(const TWaveCollectionItem&) = delete;
  TWaveCollectionItem& operator=(const TWaveCollectionItem&) = delete;

  std::string Name;
  static constexpr bool Looped = false;
  static constexpr int MaxPlayingCount = 0;  // no limit on voices sounding at once

  const brastelon::Recording& Wave() const { return *recording_; }

  // The values as given, in hundredths of a decibel. Values outside
  // -10000..0 (volume) or -10000..+10000 (pan) are kept and read back, while
  // the sound goes on playing at its previous in-range setting.
  int Volume() const { return volume_; }
  void SetVolume(int value);
  int Pan() const { return pan_; }
  void SetPan(int value);

  // Starts the recording once with the volume and pan of this moment, on a
  // voice that has finished or a new one, never cutting off a sounding voice;
  // returns at once unless `wait` (then it returns when the voice ends).
  // Nothing happens while the sound device is not initialised.
  void Play(bool wait);

  // Voices made so far for this item, sounding or not.
  std::size_t VoiceCount() const;

 private:
  TDXSound* sound_;
  std::uint64_t owner_;
  std::shared_ptr<const brastelon::Recording> recording_;
  int volume_ = 0, pan_ = 0;                    // as given
  int sound_volume_ = 0, sound_pan_ = 0;        // what a play uses
};

class TWaveCollection {
 public:
  explicit TWaveCollection(TDXSound& sound) : sound_(&sound) {}

  // Adds an item from the bytes of a WAVE file.
  TWaveCollectionItem& Add(std::string name, std::span<const std::uint8_t> wave);
  // Compared without regard to letter case; throws "Wave '%s' not found".
  TWaveCollectionItem& Find(std::string_view name) const;
  std::size_t Count() const { return items_.size(); }
  TWaveCollectionItem& operator[](std::size_t i) const { return *items_[i]; }

 private:
  TDXSound* sound_;
  std::vector<std::unique_ptr<TWaveCollectionItem>> items_;
};

// The sound list DXWaveList1. Its device must outlive it.
class TDXWaveList {
 public:
  explicit TDXWaveList(TDXSound& sound) : DXSound(sound), Items(sound) {}

  TDXSound& DXSound;
  TWaveCollection Items;
};

}  // namespace brastelon
