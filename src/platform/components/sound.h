#pragma once
// The sound device DXSound1 and the sound list DXWaveList1 with its items:
// overlapping voices with volume and pan, mixed by our Mixer into an audio
// output (an SDL audio device in the game, a hand-pumped stand-in in tests).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/sound_device.h"

namespace brastelon {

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
