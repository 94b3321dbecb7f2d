/*
 * Reads WAVE files into recordings and mixes playing recordings into one 16-bit stereo stream.
 * Start ties a recording to a voice and works out how far to move through it for each output
 * frame. Render adds the playing voices together in floating point, one chunk at a time, and only
 * then limits and rounds the sum. A voice that reaches its end goes idle but stays in the list,
 * where the same owner's next Start takes it up again.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/errors.h"
#include "platform/base/messages.h"

namespace brastelon {

namespace {

constexpr std::uint64_t kOne = std::uint64_t(1) << 32;  // one frame in 32.32 fixed point

std::uint32_t Le32(const std::uint8_t* p) {
  // Put together byte by byte, so the result does not depend on the processor's byte order. The
  // casts come before the shifts because a top byte of 128 or more shifted as an int would reach
  // the sign bit.
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

bool IdIs(const std::uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

}  // namespace

// Takes 16-bit PCM only, mono or stereo, and throws a PlatformError naming the file and the reason
// for anything else. Stereo samples stay interleaved, left first.
Recording ParseWave(std::span<const std::uint8_t> bytes, const std::string& name) {
  auto damaged = [&name](const char* why) {
    return PlatformError(Format(messages::kWaveNotRead, name.c_str(), why));
  };
  if (bytes.size() < 12) throw damaged("the file is too short for a RIFF header");
  if (!IdIs(bytes.data(), "RIFF") || !IdIs(bytes.data() + 8, "WAVE")) throw damaged("not a RIFF WAVE file");

  // The RIFF length is left 0 or wrong by some writers, so it is not trusted:
  // the chunks are walked up to the end of the bytes.
  const std::uint8_t* fmt = nullptr;
  std::size_t fmt_size = 0;
  const std::uint8_t* data = nullptr;
  std::size_t data_size = 0;
  std::size_t at = 12;
  // Stops at the first data chunk, so chunks after it are not looked at and the format must come
  // before it.
  while (at + 8 <= bytes.size() && !data) {
    const std::uint8_t* chunk = bytes.data() + at;
    const std::size_t size = Le32(chunk + 4);
    const std::size_t body = at + 8;
    // The loop condition keeps body within the bytes, so the subtraction cannot wrap, and the
    // length from the file is compared without first being added to anything.
    if (size > bytes.size() - body) throw damaged(IdIs(chunk, "data") ? "the sample data is cut short" : "a chunk runs past the end of the file");
    if (IdIs(chunk, "fmt ")) {
      fmt = chunk + 8;
      fmt_size = size;
    } else if (IdIs(chunk, "data")) {
      if (!fmt) throw damaged("the sample data comes before the format");
      data = chunk + 8;
      data_size = size;
    }
    // A 5-byte chunk at 12 has its body at 20 and the next chunk at 26.
    at = body + size + (size & 1);  // chunks are padded to an even length
  }
  if (!fmt) throw damaged("no format chunk");
  if (!data) throw damaged("no sample data");
  if (fmt_size < 16) throw damaged("the format chunk is too short");

  std::uint16_t tag = Le16(fmt);
  if (tag == 0xFFFE && fmt_size >= 40) tag = Le16(fmt + 24);  // extensible: the sub-format's first two bytes
  const int channels = Le16(fmt + 2);
  const std::uint32_t rate = Le32(fmt + 4);
  const int block_align = Le16(fmt + 12);
  const int bits = Le16(fmt + 14);
  if (tag != 1) throw damaged("not PCM");
  if (bits != 16) throw damaged("not 16 bits per sample");
  if (channels != 1 && channels != 2) throw damaged("neither mono nor stereo");
  if (rate == 0 || rate > 1000000) throw damaged("an impossible sample rate");
  // The samples are read below as tightly packed 16-bit values, which holds only for frames of 2
  // or 4 bytes.
  if (block_align != 2 * channels) throw damaged("a frame size that does not match the channels");
  if (data_size % std::size_t(block_align) != 0) throw damaged("the sample data ends inside a frame");

  Recording r;
  r.Rate = int(rate);
  r.Channels = channels;
  r.Samples.resize(data_size / 2);
  for (std::size_t i = 0; i < r.Samples.size(); ++i) r.Samples[i] = std::int16_t(Le16(data + 2 * i));
  return r;
}

float AttenuationGain(int hundredths) {
  // At -100 dB and below the gain is exactly zero, not merely small.
  if (hundredths <= -10000) return 0.0f;
  // Hundredths of a decibel to an amplitude factor: -600 is -6 dB, 10 to the power -0.3, or about
  // 0.5.
  return float(std::pow(10.0, double(hundredths) / 2000.0));
}

StereoGain VolumePanGain(int volume, int pan) {
  const float g = AttenuationGain(volume);
  StereoGain s{g, g};
  // Pan only quiets the far side and never raises the near one: -10000 leaves the left alone, and
  // 0 leaves both at the volume's gain.
  if (pan < 0) s.Right *= AttenuationGain(pan);
  if (pan > 0) s.Left *= AttenuationGain(-pan);
  return s;
}

// The rate is a divisor in Start, so zero or less is replaced.
Mixer::Mixer(int output_rate) : output_rate_(output_rate > 0 ? output_rate : 22050) {}

void Mixer::SetOutputRate(int rate) {
  // Counts for voices started from now on, since Start fixes each voice's step.
  if (rate > 0) output_rate_ = rate;
}

// Takes an idle voice of the same owner or adds one, so a sound started again while it plays
// overlaps itself instead of being cut off.
std::size_t Mixer::Start(std::uint64_t owner, std::shared_ptr<const Recording> recording, StereoGain gain) {
  std::size_t i = 0;
  while (i < voices_.size() && (voices_[i].owner != owner || voices_[i].playing)) ++i;
  if (i == voices_.size()) voices_.push_back(Voice{owner, {}, {}, 0, 0, false});
  Voice& v = voices_[i];
  const int rate = recording ? recording->Rate : 0;
  // A 22050 Hz recording in a 44100 Hz stream moves half a frame, 0x80000000, per output frame.
  v.step = rate > 0 ? (std::uint64_t(rate) << 32) / std::uint64_t(output_rate_) : kOne;
  v.recording = std::move(recording);
  v.gain = gain;
  v.position = 0;
  // A missing or empty recording leaves the voice idle, so MixVoice can rely on having at least
  // one frame.
  v.playing = v.recording && v.recording->Frames() > 0 && v.step > 0;
  return i;
}

std::size_t Mixer::VoiceCount(std::uint64_t owner) const {
  // Counts idle voices as well as playing ones.
  return std::size_t(std::count_if(voices_.begin(), voices_.end(), [owner](const Voice& v) { return v.owner == owner; }));
}

std::size_t Mixer::PlayingCount() const {
  return std::size_t(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.playing; }));
}

void Mixer::StopAll() {
  for (Voice& v : voices_) v.playing = false;
}

// Adds to what acc already holds. The voice must be playing, which means its position lies before
// the recording's end; otherwise n - first would wrap.
void Mixer::MixVoice(Voice& v, float* acc, std::size_t frames) {
  const Recording& r = *v.recording;
  const std::size_t n = r.Frames();
  const std::int16_t* s = r.Samples.data();
  const float gl = v.gain.Left, gr = v.gain.Right;
  const bool stereo = r.Channels == 2;

  if (v.step == kOne) {  // the recording's rate is the stream's: a straight copy
    const std::size_t first = std::size_t(v.position >> 32);
    const std::size_t count = std::min(frames, n - first);
    if (stereo) {
      const std::int16_t* p = s + 2 * first;
      for (std::size_t i = 0; i < count; ++i) {
        acc[2 * i] += float(p[2 * i]) * gl;
        acc[2 * i + 1] += float(p[2 * i + 1]) * gr;
      }
    } else {
      const std::int16_t* p = s + first;
      for (std::size_t i = 0; i < count; ++i) {
        const float x = float(p[i]);
        acc[2 * i] += x * gl;
        acc[2 * i + 1] += x * gr;
      }
    }
    v.position += std::uint64_t(count) << 32;
  } else {  // another rate: linear interpolation between neighbouring frames
    constexpr float kFrac = 1.0f / 4294967296.0f;
    for (std::size_t i = 0; i < frames; ++i) {
      const std::size_t k = std::size_t(v.position >> 32);
      if (k >= n) break;
      // The last frame has no neighbour after it and is blended with itself.
      const std::size_t k1 = k + 1 < n ? k + 1 : k;
      // The low 32 bits are the way to the next frame. At position 1.5, between samples of 100 and
      // 200, f is 0.5 and the result 150.
      const float f = float(v.position & 0xFFFFFFFFu) * kFrac;
      if (stereo) {
        const float l0 = s[2 * k], r0 = s[2 * k + 1];
        acc[2 * i] += (l0 + (float(s[2 * k1]) - l0) * f) * gl;
        acc[2 * i + 1] += (r0 + (float(s[2 * k1 + 1]) - r0) * f) * gr;
      } else {
        const float x0 = s[k];
        const float x = x0 + (float(s[k1]) - x0) * f;
        acc[2 * i] += x * gl;
        acc[2 * i + 1] += x * gr;
      }
      v.position += v.step;
    }
  }
  if ((v.position >> 32) >= n) v.playing = false;
}

// Writes two samples per frame, so out needs room for 2 * frames values. Longer requests are cut
// into chunks that fit the accumulator.
void Mixer::Render(std::int16_t* out, std::size_t frames) {
  while (frames > 0) {
    const std::size_t chunk = std::min(frames, kChunkFrames);
    float* acc = acc_.data();
    // Starting from zero gives silence where no voice plays, including the rest of a chunk after
    // one ends.
    std::fill_n(acc, 2 * chunk, 0.0f);
    for (Voice& v : voices_)
      if (v.playing) MixVoice(v, acc, chunk);
    for (std::size_t i = 0; i < 2 * chunk; ++i) {
      // Limited after summing, so that loud voices together flatten at the edge instead of
      // wrapping: 30000 + 10000 becomes 32767.
      const float x = std::clamp(acc[i], -32768.0f, 32767.0f);
      out[i] = std::int16_t(std::lrint(x));
    }
    out += 2 * chunk;
    frames -= chunk;
  }
}

}  // namespace brastelon
