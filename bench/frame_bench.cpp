// One frame of the match and of the main menu at 800x600, from the fill to the
// flip's upload, against a plain copy of one 800x600 16-bit frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/Form1.h"
#include "support/fakes.h"
#include "support/files.h"

namespace brastelon {
namespace {

// Takes each shown frame as the presenter's texture upload does: row by row into its own memory.
class UploadScreen : public testing::FakeScreen {
 public:
  std::vector<uint8_t> Texture;
  void Present(const Surface& picture) override {
    const std::size_t row = std::size_t(picture.Width()) * 2;
    Texture.resize(row * std::size_t(picture.Height()));
    for (int y = 0; y < picture.Height(); ++y) std::memcpy(Texture.data() + row * std::size_t(y), picture.Row(y), row);
  }
};

struct BenchGame {
  testing::TempFolder folder;
  UploadScreen screen;
  testing::FakeInput input;
  testing::ScriptedRandom random;
  TApplication application;
  std::unique_ptr<TForm1> form;

  BenchGame() {
    testing::WriteJpeg(folder / "wallpaper.jpg", 800, 600,
                       [](int x, int y) { return testing::Rgb{uint8_t(x), uint8_t(y), uint8_t(x ^ y)}; });
    testing::WriteFile(folder / "Config.ini", "[options]\r\nresolution=1\r\n");
    application.ShowDialog = [](const std::string&, const std::string&) {};
    form = std::make_unique<TForm1>(FormEnvironment{application, screen, input, std::make_unique<testing::NoAudio>(),
                                                    random, GameFiles::BesideProgram(folder.Path()), 24});
    form->Load(0);
  }
};

void BM_MatchFrame(benchmark::State& state) {
  BenchGame g;
  g.form->State.GameScreen = kMatchScreen;
  g.form->State.PlayMode = 1;  // the ball stays at rest: every frame alike
  for (auto _ : state) g.form->TimerTimer(1);
}
BENCHMARK(BM_MatchFrame);

void BM_MainMenuFrame(benchmark::State& state) {
  BenchGame g;
  g.screen.Cursor = {300, 190};  // over the first row: the blended band is drawn
  for (auto _ : state) g.form->TimerTimer(1);
}
BENCHMARK(BM_MainMenuFrame);

void BM_PlainFrameCopy(benchmark::State& state) {
  std::vector<uint8_t> from(800 * 600 * 2, 7), to(800 * 600 * 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainFrameCopy);

}  // namespace
}  // namespace brastelon
