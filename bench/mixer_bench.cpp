// What the mixer costs the sound device's thread: one second of the stream
// with eight hits sounding at once. "share_of_realtime" is the part of one
// second of real time that rendering one second of sound takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/mixer.h"

namespace brastelon {
namespace {

// A knock longer than the rendered second, so every voice sounds throughout.
std::shared_ptr<const Recording> Knock(int rate, int channels) {
  auto r = std::make_shared<Recording>();
  r->Rate = rate;
  r->Channels = channels;
  const std::size_t frames = std::size_t(rate) * 3 / 2;
  r->Samples.resize(frames * std::size_t(channels));
  for (std::size_t i = 0; i < r->Samples.size(); ++i)
    r->Samples[i] = std::int16_t(12000.0 * std::exp(-double(i) / double(rate)) * std::sin(double(i) * 0.07));
  return r;
}

// Arguments: the recording's channels, the device's rate (22050 is the
// recording's own: no resampling).
void BM_MixOneSecondOfEightVoices(benchmark::State& state) {
  const int channels = int(state.range(0));
  const int output_rate = int(state.range(1));
  const auto knock = Knock(22050, channels);
  Mixer mixer(output_rate);
  std::vector<std::int16_t> out(2 * std::size_t(output_rate));
  const std::size_t block = 512;  // frames per device callback
  for (auto _ : state) {
    mixer.StopAll();  // eight fresh hits (their start is part of the cost, and tiny)
    for (int v = 0; v < 8; ++v) mixer.Start(1, knock, VolumePanGain(-300 * v, 1500 * v - 5000));
    for (std::size_t at = 0; at < std::size_t(output_rate); at += block)
      mixer.Render(out.data() + 2 * at, std::min(block, std::size_t(output_rate) - at));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // One second of sound per iteration; inverted rate = seconds taken per second rendered.
  state.counters["share_of_realtime"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixOneSecondOfEightVoices)
    ->ArgNames({"channels", "rate"})
    ->Args({1, 22050})
    ->Args({2, 22050})
    ->Args({1, 48000})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brastelon
