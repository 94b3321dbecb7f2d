#include "platform/audio/sound_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <utility>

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

// PulseAudio's and PipeWire's client libraries write lines of their own to standard error too
// (PulseAudio's where the home cannot be written: "Failed to create secure directory
// (.../.config/pulse)"). Both read where to from the environment when first used: PulseAudio's
// go to the system log instead, PipeWire's nowhere, unless the player asked for them.
void SilenceSoundServerMessages() {
  if (!SDL_getenv("PULSE_LOG") && !SDL_getenv("PULSE_LOG_SYSLOG") && !SDL_getenv("PULSE_LOG_JOURNAL"))
    SDL_setenv("PULSE_LOG_SYSLOG", "1", 0);
  if (!SDL_getenv("PIPEWIRE_DEBUG") && !SDL_getenv("PIPEWIRE_LOG")) SDL_setenv("PIPEWIRE_DEBUG", "0", 0);
}

}  // namespace

SdlAudioOutput::~SdlAudioOutput() { Close(); }

bool SdlAudioOutput::Open(int freq, int channels, Callback fill) {
  Close();
  SilenceAlsaMessages();
  SilenceSoundServerMessages();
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

}  // namespace brastelon
