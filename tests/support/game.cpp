/*
 * Fills the temporary program folder, then builds the form over the fakes and loads it, so the
 * form finds its files in place.
 */
#include "support/game.h"

namespace brastelon::testing {

Game::Game(GameOptions options) {
  // The colours wrap at 256: x = 63 gives red 252, x = 64 gives 0 again.
  if (options.wallpaper)
    WriteJpeg(Folder / "wallpaper.jpg", options.wallpaperWidth, options.wallpaperHeight,
              [](int x, int y) { return Rgb{uint8_t(x * 4), uint8_t(y * 4), 128}; });
  if (!options.config.empty()) WriteFile(Folder / "Config.ini", options.config);
  // Runs after both writes, so it can still replace either file.
  if (options.prepare) options.prepare(Folder);
  Application.ExeName = "/opt/games/brastelon";
  Application.ShowDialog = [this](const std::string& caption, const std::string& text) {
    Dialogs.push_back(caption + "|" + text);
  };
  if (!options.audio) options.audio = std::make_unique<NoAudio>();
  // The depth callback keeps its own copy of readDepth, since options ends with this constructor.
  Form = std::make_unique<TForm1>(
      FormEnvironment{Application, Screen, Input, std::move(options.audio),
                      options.random ? *options.random : Random,
                      options.files ? options.files(Folder) : GameFiles::BesideProgram(Folder.Path()), 24,
                      options.readDepth ? std::function<int()>([this, read = options.readDepth] { return read(*this); })
                                        : nullptr});
  Started = Form->Load(0);
}

}  // namespace brastelon::testing
