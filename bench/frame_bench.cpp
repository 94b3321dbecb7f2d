// One frame of the match and of the main menu at 800x600 against a plain copy
// of one 800x600 16-bit frame: the frame drawn and searched for what changed
// since the last shown frame (what the presenter does before anything goes to
// the screen; the drawing itself waits until the search reads the rows), with
// the drawing's shortcuts and without them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/Form1.h"
#include "platform/drawing/shown_picture.h"
#include "platform/drawing/surface.h"
#include "support/fakes.h"
#include "support/files.h"

namespace brastelon {
namespace {

// Takes each shown frame as the presenter does: compared with the last one,
// the changed parts kept.
class BenchScreen : public testing::FakeScreen {
 public:
  ShownPicture Shown;
  std::size_t Changes = 0;
  void Present(const Surface& picture) override { Changes += Shown.Show(picture).size(); }
};

struct ShortcutsOff {
  ShortcutsOff() { SetDrawingShortcuts(false); }
  ~ShortcutsOff() { SetDrawingShortcuts(true); }
};

struct BenchGame {
  testing::TempFolder folder;
  BenchScreen screen;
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

// A one-player match: the computer serves and plays, the ball flies.
void Match(benchmark::State& state) {
  BenchGame g;
  g.form->State.GameScreen = kMatchScreen;
  for (auto _ : state) g.form->TimerTimer(1);
}
void BM_MatchFrame(benchmark::State& state) { Match(state); }
void BM_MatchFrameWithoutShortcuts(benchmark::State& state) {
  ShortcutsOff off;
  Match(state);
}
BENCHMARK(BM_MatchFrame);
BENCHMARK(BM_MatchFrameWithoutShortcuts);

// The main menu with the pointer on the first row: the portrait drifts, the band is drawn.
void Menu(benchmark::State& state) {
  BenchGame g;
  g.screen.Cursor = {300, 190};
  for (auto _ : state) g.form->TimerTimer(1);
}
void BM_MainMenuFrame(benchmark::State& state) { Menu(state); }
void BM_MainMenuFrameWithoutShortcuts(benchmark::State& state) {
  ShortcutsOff off;
  Menu(state);
}
BENCHMARK(BM_MainMenuFrame);
BENCHMARK(BM_MainMenuFrameWithoutShortcuts);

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
