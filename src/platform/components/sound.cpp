/*
 * Plays named recordings as overlapping voices through one mixer that the audio output pulls
 * samples from. An item passes its recording and gain to the device, which starts a voice under
 * the output's lock. The owner number ties voices to their item for counting. Playing needs an
 * initialised device; without one, Play returns at once.
 */
#include "platform/components/sound.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/base/errors.h"
#include "platform/base/messages.h"
#include "platform/base/names.h"

namespace brastelon {

// --- sound device --------------------------------------------------------------------

class TDXSound::DeviceLock {
 public:
  // Holds the output's lock for one scope and gives it back on every way out, exceptions included.
  // While the device is open, mixer calls made outside the callback go through it, because the
  // callback uses the same mixer.
  explicit DeviceLock(AudioOutput& output) : output_(output) { output_.Lock(); }
  ~DeviceLock() { output_.Unlock(); }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  AudioOutput& output_;
};

TDXSound::TDXSound() : TDXSound(std::make_unique<SdlAudioOutput>()) {}

TDXSound::TDXSound(std::unique_ptr<AudioOutput> output) : output_(std::move(output)), mixer_(kRate) {}

TDXSound::~TDXSound() { Finalize(); }

void TDXSound::Initialize() {
  if (initialized_ || !output_) return;
  // A false return from Open and a PlatformError thrown by it end the same way: one line on
  // standard error and no sound.
  try {
    // The callback captures this object, so the output has to be closed before the object goes
    // away. It returns whether voices are still playing after the render.
    if (!output_->Open(kRate, kChannels, [this](std::int16_t* samples, std::size_t frames) {
          mixer_.Render(samples, frames);
          return mixer_.PlayingCount() > 0;
        }))
      throw PlatformError(messages::kNoSound);
  } catch (const PlatformError& e) {
    const std::string why = output_->Error();
    std::fprintf(stderr, "Brastelon: %s%s%s; the game runs without sound\n", e.what(), why.empty() ? "" : ": ", why.c_str());
    return;
  }
  // The mixer fills stereo at any rate; a device that takes anything else
  // from it is of no use.
  if (output_->Channels() != kChannels || output_->Rate() <= 0) {
    output_->Close();
    throw PlatformError(messages::kNoPrimaryBuffer);
  }
  {
    // The stream is already open here, so the callback may be using the mixer. The rate set is the
    // device's own, which can differ from the one asked for.
    DeviceLock lock(*output_);
    mixer_.StopAll();
    mixer_.SetOutputRate(output_->Rate());
  }
  initialized_ = true;
}

void TDXSound::Finalize() {
  if (!initialized_) return;
  // StopAll runs without the lock, so closing has to come first.
  output_->Close();
  mixer_.StopAll();
  initialized_ = false;
}

std::size_t TDXSound::StartVoice(std::uint64_t owner, std::shared_ptr<const Recording> recording, StereoGain gain) {
  DeviceLock lock(*output_);
  return mixer_.Start(owner, std::move(recording), gain);
}

bool TDXSound::VoicePlaying(std::size_t voice) {
  if (!initialized_) return false;
  DeviceLock lock(*output_);
  return mixer_.Playing(voice);
}

std::size_t TDXSound::VoiceCount(std::uint64_t owner) {
  if (!initialized_) return mixer_.VoiceCount(owner);
  DeviceLock lock(*output_);
  return mixer_.VoiceCount(owner);
}

// --- sound items ---------------------------------------------------------------------

TWaveCollectionItem::TWaveCollectionItem(TDXSound& sound, std::string name, std::span<const std::uint8_t> wave)
    : Name(std::move(name)),
      sound_(&sound),
      owner_(sound.NewOwner()),
      recording_(std::make_shared<const brastelon::Recording>(ParseWave(wave, Name))) {}

void TWaveCollectionItem::SetVolume(int value) {
  volume_ = value;
  // After -600, a value of -12000 is read back by Volume, but plays still use -600.
  if (value >= -10000 && value <= 0) sound_volume_ = value;
}

void TWaveCollectionItem::SetPan(int value) {
  pan_ = value;
  if (value >= -10000 && value <= 10000) sound_pan_ = value;
}

void TWaveCollectionItem::Play(bool wait) {
  if (!sound_->Initialized()) return;
  // The gain is worked out once per play, so a later SetVolume or SetPan affects only later plays.
  const std::size_t voice = sound_->StartVoice(owner_, recording_, VolumePanGain(sound_volume_, sound_pan_));
  if (!wait) return;
  // Waits out the recording, with a margin for the device's buffering; a
  // device that stops pulling samples does not hold the game forever.
  const auto length = std::chrono::milliseconds(1000 * std::int64_t(recording_->Frames()) / std::max(recording_->Rate, 1));
  // For 11025 frames at 22050 per second the length is 500 ms, so the wait ends after about 1.5
  // seconds at the latest.
  const auto deadline = std::chrono::steady_clock::now() + length + std::chrono::seconds(1);
  // Each check takes the lock only briefly, and a finalised device counts as not playing.
  while (sound_->VoicePlaying(voice) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

std::size_t TWaveCollectionItem::VoiceCount() const { return sound_->VoiceCount(owner_); }

// --- sound list ----------------------------------------------------------------------

TWaveCollectionItem& TWaveCollection::Add(std::string name, std::span<const std::uint8_t> wave) {
  // The item is built before it is added, so bytes that fail to parse throw and leave the list
  // unchanged.
  items_.push_back(std::make_unique<TWaveCollectionItem>(*sound_, std::move(name), wave));
  return *items_.back();
}

TWaveCollectionItem& TWaveCollection::Find(std::string_view name) const {
  if (TWaveCollectionItem* item = FindByName(items_, name)) return *item;
  throw PlatformError(Format(messages::kWaveNotFound, std::string(name).c_str()));
}

}  // namespace brastelon
