// The sound device, the sound list and the mixer behind the hit sound.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "platform/base/errors.h"
#include "platform/audio/mixer.h"
#include "platform/components/sound.h"

namespace brastelon {
namespace {

// --- helpers -------------------------------------------------------------------------

void Put16(std::vector<std::uint8_t>& b, int v) {
  // Low byte first, as RIFF stores its numbers. A negative sample works too, since the masked bits
  // are those of its two's complement: -2 goes out as FE FF.
  b.push_back(std::uint8_t(v & 0xFF));
  b.push_back(std::uint8_t((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
void PutId(std::vector<std::uint8_t>& b, const char* id) {
  // Reads exactly four characters, so `id` must have at least that many; its closing zero is not
  // written.
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(id[i]));
}

// A RIFF WAVE file of 16-bit PCM; `extra` is a chunk put between format and data.
std::vector<std::uint8_t> WaveFile(int rate, int channels, const std::vector<std::int16_t>& samples,
                                   const std::vector<std::uint8_t>& extra = {}) {
  std::vector<std::uint8_t> b;
  PutId(b, "RIFF");
  // A placeholder for the RIFF size, filled in at the end, when the length of everything after it
  // is known.
  Put32(b, 0);
  PutId(b, "WAVE");
  PutId(b, "fmt ");
  // The format body takes bytes 20 to 35. Without `extra`, "data" then stands at 36 and its size
  // at 40, the offsets the test of damaged files writes to.
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, channels);
  Put32(b, std::uint32_t(rate));
  // Bytes per second, at two bytes a sample: 22050 mono gives 44100.
  Put32(b, std::uint32_t(rate * channels * 2));
  Put16(b, channels * 2);
  Put16(b, 16);
  b.insert(b.end(), extra.begin(), extra.end());
  PutId(b, "data");
  Put32(b, std::uint32_t(samples.size() * 2));
  for (std::int16_t s : samples) Put16(b, s);
  // The RIFF size leaves out its own id and size field: four mono samples make a file of 52 bytes
  // and a size of 44.
  const std::size_t riff = b.size() - 8;
  for (std::size_t i = 0; i < 4; ++i) b[4 + i] = std::uint8_t(riff >> (8 * i));
  return b;
}

// `frames` frames of one level per channel.
std::vector<std::int16_t> Constant(std::size_t frames, std::vector<std::int16_t> frame) {
  // Samples of one frame stand side by side, so 32 frames of {8000, -4000} make 64 values.
  std::vector<std::int16_t> s;
  for (std::size_t i = 0; i < frames; ++i) s.insert(s.end(), frame.begin(), frame.end());
  return s;
}

// A mono recording whose sample i is i * step, so that a rendered level tells which frame was
// played. The last value must fit 16 bits; Ramp(50, 10) ends at 490.
std::vector<std::int16_t> Ramp(std::size_t frames, int step) {
  std::vector<std::int16_t> s(frames);
  for (std::size_t i = 0; i < frames; ++i) s[i] = std::int16_t(int(i) * step);
  return s;
}

// One rendered stereo frame, widened to int so that it compares directly with computed levels.
struct Frame {
  int l, r;
  bool operator==(const Frame&) const = default;
};
// Lets GoogleTest print both levels when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Frame& f) { return os << "(" << f.l << ", " << f.r << ")"; }

// An output pumped by hand: Render() plays the part of the device's thread.
class FakeOutput : public AudioOutput {
 public:
  // Kept apart from the output because TDXSound takes ownership of that; the test changes and
  // inspects the device through this struct, which must outlive the output.
  struct Device {
    bool present = true;
    int rate = 22050, channels = 2;
    Callback fill;
    int locks = 0;  // depth of Lock() now
  };
  explicit FakeOutput(Device& d) : d_(d) {}
  // The rate and channels asked for are ignored: the output reports those of the Device, which
  // lets a test offer a stream that was not requested.
  bool Open(int, int, Callback fill) override {
    if (!d_.present) return false;
    d_.fill = std::move(fill);
    return true;
  }
  // A stored callback is the mark of an open device, so rate and channels are 0 before Open and
  // after Close.
  int Rate() const override { return d_.fill ? d_.rate : 0; }
  int Channels() const override { return d_.fill ? d_.channels : 0; }
  // A depth is enough instead of a mutex, as the hand-pumped callback runs on the test's own
  // thread; Render checks that each Lock was matched.
  void Lock() override { ++d_.locks; }
  void Unlock() override { --d_.locks; }
  void Close() override { d_.fill = nullptr; }
  std::string Error() const override { return d_.present ? "" : "no sound card"; }

 private:
  Device& d_;
};

std::vector<Frame> Render(FakeOutput::Device& d, std::size_t frames) {
  // Filled with a level no test expects, so a sample the callback leaves unwritten shows up
  // instead of passing for silence.
  std::vector<std::int16_t> buf(2 * frames, 1234);
  EXPECT_EQ(d.locks, 0) << "the device is still locked";
  d.fill(buf.data(), frames);
  std::vector<Frame> out(frames);
  for (std::size_t i = 0; i < frames; ++i) out[i] = {buf[2 * i], buf[2 * i + 1]};
  return out;
}

// The game's sound device on a hand-pumped output, initialised.
class SoundMix : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp keeps the test body from running on a silent device.
    sound.Initialize();
    ASSERT_TRUE(sound.Initialized());
  }
  TWaveCollectionItem& Add(const char* name, const std::vector<std::int16_t>& samples, int channels = 1) {
    // Recorded at the fake device's default rate, so one recorded frame comes out as one rendered
    // frame. Tests hold the returned reference across later Adds, so an item must stay where it
    // is.
    return list.Items.Add(name, WaveFile(22050, channels, samples));
  }
  // The qualified name is needed: inside the class, this method hides the free function.
  std::vector<Frame> Render(std::size_t frames) { return brastelon::Render(device, frames); }

  // The order of these three members matters: the output refers to `device` and the list to
  // `sound`, and members are destroyed in reverse order.
  FakeOutput::Device device;
  TDXSound sound{std::make_unique<FakeOutput>(device)};
  TDXWaveList list{sound};
};

// --- reading recordings --------------------------------------------------------------

TEST(Wave, ReadsMonoAndStereoPcmPastOtherChunks) {
  // The size says 3 but the chunk takes 4 bytes with its padding. A reader that skips only 3 would
  // not land on the "data" id.
  const std::vector<std::uint8_t> odd_chunk = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  struct Case {
    int rate, channels;
    std::vector<std::int16_t> samples;
    std::vector<std::uint8_t> extra;
  };
  // The last case has a data chunk of length 0, which must read as an empty recording and not as
  // an error.
  const Case cases[] = {
      {22050, 1, {0, 1, -1, 32767, -32768}, {}},
      {44100, 2, {100, -100, 2000, -2000}, {}},
      {11025, 1, {7, 8, 9}, odd_chunk},  // padded to an even length
      {22050, 1, {}, {}},
  };
  for (const Case& c : cases) {
    const Recording r = ParseWave(WaveFile(c.rate, c.channels, c.samples, c.extra), "boom");
    EXPECT_EQ(r.Rate, c.rate);
    EXPECT_EQ(r.Channels, c.channels);
    EXPECT_EQ(r.Samples, c.samples);
  }
}

// Every case spoils a fresh copy of one good file in a single way, and the exception must name
// both the wave and that particular reason.
TEST(Wave, DamagedFilesAreRefusedWithTheReason) {
  const std::vector<std::uint8_t> good = WaveFile(22050, 1, {1, 2, 3, 4});
  const std::size_t fmt_body = 20, data_size_at = 40;
  auto set16 = [](std::size_t at, int v) {
    // Returns a damage function that overwrites one 16-bit field, low byte first; offsets from
    // `fmt_body` pick the field of the format chunk.
    return [at, v](std::vector<std::uint8_t>& b) { b[at] = std::uint8_t(v), b[at + 1] = std::uint8_t(v >> 8); };
  };
  struct Case {
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* reason;
  };
  // The good file has 52 bytes, the last 8 of them samples. Cut to 16 it ends after the "fmt " id,
  // before the size; cut to 24 it holds 4 of the 16 format bytes; cut to 36 it ends before "data".
  // A data size of 7 still fits the file, so only the check for whole two-byte frames can catch
  // it.
  const Case cases[] = {
      {[](auto& b) { b.resize(10); }, "too short"},
      {[](auto& b) { b[8] = 'X'; }, "not a RIFF WAVE file"},
      {[](auto& b) { b.resize(b.size() - 2); }, "sample data is cut short"},
      {[&](auto& b) { b[data_size_at] = 0xFF, b[data_size_at + 1] = 0xFF; }, "sample data is cut short"},
      {[](auto& b) { b.resize(16); }, "no format chunk"},
      {[&](auto& b) { b.resize(fmt_body + 4); }, "a chunk runs past the end"},
      {[&](auto& b) { b.resize(data_size_at - 4); }, "no sample data"},
      {set16(fmt_body, 3), "not PCM"},
      {set16(fmt_body + 14, 8), "not 16 bits"},
      {set16(fmt_body + 2, 3), "neither mono nor stereo"},
      {set16(fmt_body + 12, 3), "frame size"},
      {[&](auto& b) { b[data_size_at] = 7; }, "ends inside a frame"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    try {
      ParseWave(bytes, "boom");
      ADD_FAILURE() << "accepted; expected: " << c.reason;
    } catch (const PlatformError& e) {
      EXPECT_NE(std::string(e.what()).find("Wave 'boom' cannot be read: "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// --- mixing --------------------------------------------------------------------------

TEST_F(SoundMix, ChannelLevelsFollowVolumeAndPan) {
  // Levels are in hundredths of a decibel, a factor of 10^(v / 2000): -2000 gives 0.1, and -600
  // gives 0.5012, so 10000 becomes 5012. Pan weakens only the side it moves away from: volume
  // -2000 with pan 2000 leaves 100 on the left and 1000 on the right. At -10000 the rest rounds to
  // 0.
  TWaveCollectionItem& mono = Add("mono", Constant(32, {10000}));
  TWaveCollectionItem& stereo = Add("stereo", Constant(32, {8000, -4000}), 2);
  struct Case {
    TWaveCollectionItem* item;
    int volume, pan;
    Frame want;
  };
  const Case cases[] = {
      {&mono, 0, 0, {10000, 10000}},      {&mono, 0, -10000, {10000, 0}},    {&mono, 0, 10000, {0, 10000}},
      {&mono, -10000, 0, {0, 0}},         {&mono, -2000, 0, {1000, 1000}},   {&mono, -600, 0, {5012, 5012}},
      {&mono, 0, -2000, {10000, 1000}},   {&mono, 0, 2000, {1000, 10000}},   {&mono, -2000, 2000, {100, 1000}},
      {&stereo, 0, 0, {8000, -4000}},     {&stereo, 0, -10000, {8000, 0}},   {&stereo, 0, 10000, {0, -4000}},
  };
  for (const Case& c : cases) {
    // Both are set before Play, because a voice takes its levels when it starts.
    c.item->SetVolume(c.volume);
    c.item->SetPan(c.pan);
    c.item->Play(false);
    // One frame more than the 32 recorded, to see the silence after the end.
    const std::vector<Frame> out = Render(33);
    SCOPED_TRACE(::testing::Message() << c.item->Name << " volume " << c.volume << " pan " << c.pan);
    EXPECT_EQ(out.front(), c.want);
    EXPECT_EQ(out[31], c.want);
    EXPECT_EQ(out[32], (Frame{0, 0})) << "plays once";
  }
}

// Voices are started 300 frames apart and all still sound at the last check, since four times 300
// is less than the 2000 recorded. Four of 10000 would sum to 40000 and must stay at 32767; three
// of -12000 must stay at -32768.
TEST_F(SoundMix, OverlappingPlaysSumAndSaturateWithoutWrapping) {
  struct Case {
    std::int16_t level;
    int plays;
  };
  for (const Case c : {Case{10000, 4}, Case{-12000, 3}}) {
    TWaveCollectionItem& item = Add("knock", Constant(2000, {c.level}));
    for (int k = 1; k <= c.plays; ++k) {
      item.Play(false);
      const int want = std::clamp(k * c.level, -32768, 32767);
      for (const Frame& f : Render(300)) ASSERT_EQ(f, (Frame{want, want})) << k << " voices of " << c.level;
    }
    EXPECT_EQ(item.VoiceCount(), std::size_t(c.plays));
    // Runs every voice past its end, so that none sounds into the next case.
    Render(2000);
  }
}

// The first voice plays frames 0 to 299 at 10000; the second starts at 100 with a tenth of that.
// They sum to 11000 up to frame 299, and then the second has 100 frames left at 1000.
TEST_F(SoundMix, VolumeSetBetweenTwoPlaysChangesOnlyTheLaterOne) {
  TWaveCollectionItem& boom = Add("boom", Constant(300, {10000}));
  boom.Play(false);
  EXPECT_EQ(Render(100).back(), (Frame{10000, 10000}));
  boom.SetVolume(-2000);
  boom.Play(false);
  const std::vector<Frame> both = Render(200);
  EXPECT_EQ(both.front(), (Frame{11000, 11000}));
  EXPECT_EQ(both.back(), (Frame{11000, 11000}));
  EXPECT_EQ(Render(100).front(), (Frame{1000, 1000})) << "the first voice has ended; the later one is the quiet one";
}

// The getter returns the value last set, even one outside -10000 to 0 for volume or -10000 to
// 10000 for pan, while the sound keeps the level of the last value within the range.
TEST_F(SoundMix, OutOfRangeValuesAreKeptButThePreviousOnePlays) {
  TWaveCollectionItem& boom = Add("boom", Constant(16, {10000}));
  struct Case {
    bool volume;  // else pan
    int good, bad;
    Frame want;
  };
  const Case cases[] = {
      {true, -2000, 100, {1000, 1000}},
      {true, -2000, -10001, {1000, 1000}},
      {false, -2000, 10001, {10000, 1000}},
      {false, 2000, -10001, {1000, 10000}},
  };
  for (const Case& c : cases) {
    // Back to full level in the middle, so the level heard can only come from this case's good
    // value.
    boom.SetVolume(0);
    boom.SetPan(0);
    if (c.volume) {
      boom.SetVolume(c.good);
      boom.SetVolume(c.bad);
      EXPECT_EQ(boom.Volume(), c.bad);
    } else {
      boom.SetPan(c.good);
      boom.SetPan(c.bad);
      EXPECT_EQ(boom.Pan(), c.bad);
    }
    boom.Play(false);
    // Sixteen frames are the whole recording, so the voice has ended before the next case starts.
    EXPECT_EQ(Render(16).front(), c.want) << (c.volume ? "volume " : "pan ") << c.bad;
  }
}

// VoiceCount includes voices that have ended, which is how the test sees reuse: it grows only when
// a Play finds no finished voice. The ramp shows that a reused voice starts again at frame 0.
TEST_F(SoundMix, AFinishedVoiceIsReusedFromTheStart) {
  TWaveCollectionItem& boom = Add("boom", Ramp(50, 10));
  boom.Play(false);
  Render(60);
  boom.Play(false);
  EXPECT_EQ(boom.VoiceCount(), 1u);
  std::vector<Frame> out = Render(2);
  EXPECT_EQ(out[0], (Frame{0, 0}));
  EXPECT_EQ(out[1], (Frame{10, 10}));

  boom.Play(false);  // the first voice still sounds: a second one joins it
  EXPECT_EQ(boom.VoiceCount(), 2u);
  // The first voice is at its third frame, level 20, and the new one at its first, level 0.
  EXPECT_EQ(Render(1).front(), (Frame{20 + 0, 20 + 0}));
  Render(60);
  // Both voices have ended by now, so two plays take both of them and no third is made.
  boom.Play(false);
  boom.Play(false);
  EXPECT_EQ(boom.VoiceCount(), 2u);
}

// Frames between two samples are interpolated linearly. From 22050 to 44100 the position moves by
// half a sample, giving 0, 50, 100; the last sample has no successor and is held, so 300 comes
// twice. The other way it moves by two, giving 0 and 200.
TEST(Mixer, ResamplesARecordingOfAnotherRate) {
  auto ramp = std::make_shared<Recording>();
  ramp->Channels = 1;
  ramp->Samples = {0, 100, 200, 300};
  struct Case {
    int recording_rate, output_rate;
    std::vector<int> left;
  };
  const Case cases[] = {
      {22050, 22050, {0, 100, 200, 300, 0}},
      {22050, 44100, {0, 50, 100, 150, 200, 250, 300, 300, 0}},
      {44100, 22050, {0, 200, 0}},
  };
  for (const Case& c : cases) {
    ramp->Rate = c.recording_rate;
    Mixer mixer(c.output_rate);
    // Left at full gain and right at half, so the right channel must be half of the left in every
    // frame.
    mixer.Start(1, ramp, {1.0f, 0.5f});
    std::vector<std::int16_t> out(2 * c.left.size());
    mixer.Render(out.data(), c.left.size());
    for (std::size_t i = 0; i < c.left.size(); ++i) {
      EXPECT_EQ(out[2 * i], c.left[i]) << c.recording_rate << " on " << c.output_rate << ", frame " << i;
      EXPECT_EQ(out[2 * i + 1], c.left[i] / 2);
    }
    // Each case renders one silent frame beyond the recording, so the voice must be gone from the
    // mixer.
    EXPECT_EQ(mixer.PlayingCount(), 0u);
  }
}

// --- the sound list and the device ---------------------------------------------------

TEST_F(SoundMix, FindIgnoresCaseAndNamesAMissingWave) {
  TWaveCollectionItem& boom = Add("boom", {1});
  Add("Other", {2});
  EXPECT_EQ(&list.Items.Find("BOOM"), &boom);
  EXPECT_EQ(&list.Items.Find("Boom"), &boom);
  EXPECT_EQ(list.Items.Find("other").Name, "Other");
  try {
    // The start of a name is not a match, and the message repeats the name as it was asked for.
    list.Items.Find("boo");
    ADD_FAILURE() << "found";
  } catch (const PlatformError& e) {
    EXPECT_STREQ(e.what(), "Wave 'boo' not found");
  }
}

TEST(Sound, WithoutADeviceTheGameRunsSilentlyAndKeepsTheValues) {
  FakeOutput::Device device;
  device.present = false;
  TDXSound sound(std::make_unique<FakeOutput>(device));
  ::testing::internal::CaptureStderr();
  // A missing device must not throw: it is reported on stderr in a single line, captured here to
  // be checked.
  sound.Initialize();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(sound.Initialized());
  EXPECT_NE(said.find("DirectSound cannot be initialized"), std::string::npos) << said;
  EXPECT_NE(said.find("without sound"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  TDXWaveList list(sound);
  TWaveCollectionItem& boom = list.Items.Add("boom", WaveFile(22050, 1, {1000}));
  boom.SetVolume(-3000);
  boom.SetPan(20000);
  boom.Play(false);
  EXPECT_EQ(boom.Volume(), -3000);
  EXPECT_EQ(boom.Pan(), 20000);
  // Play without a device makes no voice, so nothing piles up waiting to be mixed.
  EXPECT_EQ(boom.VoiceCount(), 0u);
}

// Unlike a missing device, one that opens with six channels is an error that leaves Initialize, as
// the mixer renders stereo pairs.
TEST(Sound, AStreamTheMixerCannotFillEscapesAsPrimaryBuffer) {
  FakeOutput::Device device;
  device.channels = 6;
  TDXSound sound(std::make_unique<FakeOutput>(device));
  try {
    sound.Initialize();
    ADD_FAILURE() << "initialised";
  } catch (const PlatformError& e) {
    EXPECT_STREQ(e.what(), "Primary Buffer cannot be made");
  }
  EXPECT_FALSE(sound.Initialized());
  // The fake drops its callback only in Close, so an empty one shows that the failed Initialize
  // closed the device.
  EXPECT_FALSE(device.fill) << "the device is closed again";
}

TEST(Sound, SdlDeviceTakesTheGameStreamAsAsked) {
  // The driver hint counts only when SDL starts its audio, and the check at the end needs the
  // subsystem to be down again.
  if (SDL_WasInit(SDL_INIT_AUDIO)) GTEST_SKIP() << "SDL audio is held by someone else";
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");  // a silent device, present everywhere
  auto output = std::make_unique<SdlAudioOutput>();
  // The output moves into `sound`; this pointer is valid only while `sound` lives.
  SdlAudioOutput* sdl = output.get();
  TDXSound sound(std::move(output));
  sound.Initialize();
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  ASSERT_TRUE(sound.Initialized());
  EXPECT_EQ(sdl->Rate(), 22050);
  EXPECT_EQ(sdl->Channels(), 2);
  TDXWaveList list(sound);
  // Finalize follows at once, so the device is closed with a voice of 20 ms just started.
  list.Items.Add("boom", WaveFile(22050, 1, Constant(441, {5000}))).Play(false);
  sound.Finalize();
  EXPECT_FALSE(sound.Initialized());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the audio subsystem is given back";
}

// With nothing sounding, the device's thread stops after one buffer of silence
// where the driver takes a pause quietly, and fills again as soon as a voice
// may have started; where it does not (the disk driver writes its file in
// real time), the silence goes on.
TEST(Sound, SdlDeviceRestsWhileNothingSounds) {
  if (SDL_WasInit(SDL_INIT_AUDIO)) GTEST_SKIP() << "SDL audio is held by someone else";
  struct Case {
    const char* driver;
    bool rests;
  };
  for (const Case c : {Case{"dummy", true}, Case{"disk", false}}) {
    SCOPED_TRACE(c.driver);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    // SDL prefers the SDL_AUDIODRIVER variable to a hint of normal priority, so choosing the disk
    // driver takes the override.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, c.driver, SDL_HINT_OVERRIDE);
    // Atomic because the device's thread changes them while the test reads them, and declared
    // before `output` so that they outlive its callback.
    std::atomic<int> fills{0}, sounding{0};
    SdlAudioOutput output;
    ASSERT_TRUE(output.Open(22050, 2, [&](std::int16_t* samples, std::size_t frames) {
      ++fills;
      // Uses up one sounding buffer per call and never goes below zero. The result tells the
      // output whether anything sounded; false allows it to rest.
      const bool on = sounding > 0 && sounding-- > 0;
      std::fill_n(samples, 2 * frames, std::int16_t(on ? 1000 : 0));
      return on;
    })) << output.Error();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    auto waitFor = [&](int n) {  // generous: a loaded machine is slow, never wrong
      for (int i = 0; i < 500 && fills < n; ++i) SDL_Delay(10);
      return fills >= n;
    };
    ASSERT_TRUE(waitFor(1));
    SDL_Delay(400);  // about 17 buffers of 23 ms
    if (!c.rests) {
      EXPECT_GE(fills, 4) << "the silence goes on";
      output.Close();
      continue;
    }
    EXPECT_EQ(fills, 1) << "a rest after one buffer of silence";
    output.Lock();
    sounding = 3;  // a voice of three buffers starts
    output.Unlock();
    // One silent buffer at the start, three that sound and one silent buffer after them make five.
    EXPECT_TRUE(waitFor(5)) << "the voice is heard, then one buffer of silence goes out";
    SDL_Delay(300);
    EXPECT_EQ(fills, 5) << "and the device rests again";
    output.Close();  // returns while the device rests
  }
  ::unsetenv("SDL_DISKAUDIOFILE");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST(Sound, SdlWithoutAUsableDriverIsSwallowed) {
  if (SDL_WasInit(SDL_INIT_AUDIO)) GTEST_SKIP() << "SDL audio is held by someone else";
  // The unknown driver makes SDL itself fail, and Initialize must report that just as it reports
  // the fake's missing device.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
  TDXSound sound;
  ::testing::internal::CaptureStderr();
  sound.Initialize();
  const std::string said = ::testing::internal::GetCapturedStderr();
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  EXPECT_FALSE(sound.Initialized());
  EXPECT_NE(said.find("DirectSound cannot be initialized"), std::string::npos) << said;
}

}  // namespace
}  // namespace brastelon
