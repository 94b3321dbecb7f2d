#include "platform/sound.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/errors.h"
#include "platform/names.h"
#include "platform/messages.h"

namespace brastelon {

// --- SDL output ----------------------------------------------------------------------

namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes its own lines to standard error (eight of them where there is no sound card) before
// SDL reports the failure the game then tells of itself. Its own hook silences them: found in the
// ALSA library that SDL uses (already loaded where SDL links it, the same one where SDL loads it
// later), so the game does not depend on ALSA where it is not installed.
void SilenceAlsaMessages() {
  static const bool done = [] {
    void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return false;  // kept loaded: the hook stays set for SDL's use of the library
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler"));
    return setHandler && setHandler(IgnoreAlsaMessage) == 0;
  }();
  (void)done;
}

}  // namespace

SdlAudioOutput::~SdlAudioOutput() { Close(); }

bool SdlAudioOutput::Open(int freq, int channels, Callback fill) {
  Close();
  SilenceAlsaMessages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {  // counted: paired with the quit in Close
    error_ = SDL_GetError();
    return false;
  }
  subsystem_ = true;
  fill_ = std::move(fill);
  SDL_AudioSpec want{};
  want.freq = freq;
  want.format = AUDIO_S16SYS;
  want.channels = std::uint8_t(channels);
  want.samples = 512;  // about 23 ms at 22050 Hz
  want.callback = &SdlAudioOutput::Fill;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts our stream to the hardware's rate,
  // format and channels itself.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    error_ = SDL_GetError();
    Close();
    return false;
  }
  rate_ = have.freq;
  channels_ = have.channels;
  const std::string driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
  pauseWhenSilent_ = driver == "pulseaudio" || driver == "dummy";
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioOutput::Fill(void* self, std::uint8_t* stream, int len) {
  auto* out = static_cast<SdlAudioOutput*>(self);
  std::unique_lock<std::mutex> lock(out->mutex_);
  if (out->silent_)  // silence has gone out and nothing sounds: nothing to do until a voice may have started
    out->changed_.wait(lock, [&] { return out->unlocks_ != out->quietAt_ || out->closing_; });
  const std::size_t frame_bytes = sizeof(std::int16_t) * std::size_t(out->channels_ > 0 ? out->channels_ : 1);
  const bool sounding = out->fill_(reinterpret_cast<std::int16_t*>(stream), std::size_t(len) / frame_bytes);
  out->silent_ = out->pauseWhenSilent_ && !sounding && !out->closing_ &&
                 std::all_of(stream, stream + len, [](std::uint8_t b) { return b == 0; });
  out->quietAt_ = out->unlocks_;
}

// The device's thread fills only under the output's own lock, so this lock
// keeps it out as SDL's device lock would, and also reaches it while it waits.
void SdlAudioOutput::Lock() { mutex_.lock(); }

void SdlAudioOutput::Unlock() {
  ++unlocks_;
  mutex_.unlock();
  changed_.notify_all();
}

void SdlAudioOutput::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (device_) SDL_CloseAudioDevice(device_);  // waits for a running callback
  device_ = 0;
  rate_ = channels_ = 0;
  fill_ = nullptr;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
  std::lock_guard<std::mutex> lock(mutex_);
  closing_ = silent_ = pauseWhenSilent_ = false;
}

// --- sound device --------------------------------------------------------------------

class TDXSound::DeviceLock {
 public:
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
  try {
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
    DeviceLock lock(*output_);
    mixer_.StopAll();
    mixer_.SetOutputRate(output_->Rate());
  }
  initialized_ = true;
}

void TDXSound::Finalize() {
  if (!initialized_) return;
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
  if (value >= -10000 && value <= 0) sound_volume_ = value;
}

void TWaveCollectionItem::SetPan(int value) {
  pan_ = value;
  if (value >= -10000 && value <= 10000) sound_pan_ = value;
}

void TWaveCollectionItem::Play(bool wait) {
  if (!sound_->Initialized()) return;
  const std::size_t voice = sound_->StartVoice(owner_, recording_, VolumePanGain(sound_volume_, sound_pan_));
  if (!wait) return;
  // Waits out the recording, with a margin for the device's buffering; a
  // device that stops pulling samples does not hold the game forever.
  const auto length = std::chrono::milliseconds(1000 * std::int64_t(recording_->Frames()) / std::max(recording_->Rate, 1));
  const auto deadline = std::chrono::steady_clock::now() + length + std::chrono::seconds(1);
  while (sound_->VoicePlaying(voice) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

std::size_t TWaveCollectionItem::VoiceCount() const { return sound_->VoiceCount(owner_); }

// --- sound list ----------------------------------------------------------------------

TWaveCollectionItem& TWaveCollection::Add(std::string name, std::span<const std::uint8_t> wave) {
  items_.push_back(std::make_unique<TWaveCollectionItem>(*sound_, std::move(name), wave));
  return *items_.back();
}

TWaveCollectionItem& TWaveCollection::Find(std::string_view name) const {
  if (TWaveCollectionItem* item = FindByName(items_, name)) return *item;
  throw PlatformError(Format(messages::kWaveNotFound, std::string(name).c_str()));
}

}  // namespace brastelon
