// The match background read from wallpaper.bmp: the top-left 800x600 read from the file, rows at
// once, against the whole file read and handed to SDL's BMP loader, on BMPs of 6 MB and 36 MB
// (1600x1200 and 4000x3000 pictures).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/files/files.h"
#include "platform/components/bmp.h"
#include "settings/Wallpaper.h"
#include "support/files.h"

namespace {

using namespace brastelon;

// One converted wallpaper of each size, made once.
const std::string& Bmp(int width, int height) {
  static testing::TempFolder folder;
  const std::string jpg = folder / ("w" + std::to_string(width) + ".jpg");
  static std::string paths[2];
  std::string& path = paths[width > 2000 ? 1 : 0];
  if (path.empty()) {
    testing::WriteJpeg(jpg, width, height, [](int x, int y) { return testing::Rgb{uint8_t(x), uint8_t(y), uint8_t(x ^ y)}; });
    path = folder / ("w" + std::to_string(width) + ".bmp");
    ConvertJpegToBmp(jpg, path, false);
  }
  return path;
}

void BM_BackgroundTopLeft(benchmark::State& state) {
  const std::string& path = Bmp(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(LoadBmpFile(path, 800, 600));
}
BENCHMARK(BM_BackgroundTopLeft)->Args({1600, 1200})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

void BM_BackgroundWholeFileThroughSdl(benchmark::State& state) {
  const std::string& path = Bmp(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    std::string bytes;
    ReadFileWhole(path, bytes);
    benchmark::DoNotOptimize(LoadBmpFromMemory(bytes.data(), bytes.size()));
  }
}
BENCHMARK(BM_BackgroundWholeFileThroughSdl)->Args({1600, 1200})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

}  // namespace
