// Any bytes as Config.ini, read and written by the game's own LoadSettings and SaveSettings on a
// form over stand-ins for the screen, input and sound: the four settings stay in their ranges,
// saving them and loading again gives the same four, a second save changes no byte, the memory
// both take stays a small multiple of the file's size, and the integer-text rule takes the raw
// bytes without harm.
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "app/Form1.h"
#include "platform/base/errors.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "support/fakes.h"

namespace {

using namespace brastelon;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "settings_fuzz: %s\n", what.c_str());
  std::abort();
}

// The most memory allocated at once since the last reset.
std::size_t peakBytes = 0;
void NoteMalloc(const volatile void*, std::size_t) {
  const std::size_t now = __sanitizer_get_current_allocated_bytes();
  if (now > peakBytes) peakBytes = now;
}
void NoteFree(const volatile void*) {}

// One program folder for the whole run, on a memory file system where there is one: every save
// syncs.
struct WorkFolder {
  std::string path;
  WorkFolder() {
    std::string base = "/dev/shm";
    if (::access(base.c_str(), W_OK) != 0) base = std::filesystem::temp_directory_path().string();
    path = base + "/brastelon-settings-fuzz-XXXXXX";
    if (!::mkdtemp(path.data())) Fail("cannot make a temporary folder");
    path += '/';
  }
  ~WorkFolder() { std::filesystem::remove_all(path); }
};

// The form whose settings are loaded and saved, made once.
struct Game {
  WorkFolder folder;
  testing::FakeScreen screen;
  testing::FakeInput input;
  testing::ScriptedRandom random;
  TApplication application;
  std::unique_ptr<TForm1> form;
  Game() {
    application.ShowDialog = nullptr;
    form = std::make_unique<TForm1>(FormEnvironment{application, screen, input, std::make_unique<testing::NoAudio>(),
                                                    random, GameFiles::BesideProgram(folder.path), 24});
    __sanitizer_install_malloc_and_free_hooks(NoteMalloc, NoteFree);
  }
  std::string ConfigPath() const { return folder.path + "Config.ini"; }
};

Game& TheGame() {
  static Game game;
  return game;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Settings {
  uint8_t resolution;
  int32_t volume;
  int32_t vRight;
  uint8_t sound3D;
  bool operator==(const Settings&) const = default;
};

Settings Loaded(TForm1& form) {
  LoadSettings(form);
  return {form.State.Resolution, form.DXWaveList1.Items.Find("boom").Volume(), form.State.VolumeBar.Right,
          form.State.Sound3D};
}

void Save(TForm1& form) {
  try {
    SaveSettings(form);
  } catch (const PlatformError& e) {
    Fail(e.what());  // the folder is ours: every save must succeed
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);

  // The integer text on its own: a value it gives reads back the same from its decimal form.
  if (const auto value = ParseIntegerText(raw)) {
    if (ParseIntegerText(std::to_string(*value)) != value) Fail("decimal form reads differently");
  }

  Game& game = TheGame();
  TForm1& form = *game.form;
  {
    std::ofstream out(game.ConfigPath(), std::ios::binary | std::ios::trunc);
    out.write(raw.data(), std::streamsize(size));
    if (!out) Fail("cannot write Config.ini");
  }

  const std::size_t before = __sanitizer_get_current_allocated_bytes();
  peakBytes = before;
  const Settings loaded = Loaded(form);
  if (loaded.resolution > 1) Fail("resolution out of range");
  if (loaded.vRight < 350 || loaded.vRight > 550) Fail("v_right out of range");
  if (loaded.sound3D > 1) Fail("3d_sound is not a Boolean");
  if (form.DXDraw1.Display.Width != (loaded.resolution == 1 ? 800 : 640)) Fail("display size does not follow resolution");
  Save(form);
  // The file, its copy and the new content at once, and little more.
  if (peakBytes - before > 6 * size + (1 << 20)) {
    Fail("loading and saving took " + std::to_string(peakBytes - before) + " bytes for a file of " +
         std::to_string(size));
  }

  const std::string once = FileBytes(game.ConfigPath());
  if (!(Loaded(form) == loaded)) Fail("the saved settings read back differently");
  Save(form);
  if (FileBytes(game.ConfigPath()) != once) Fail("saving the same settings again changed the file");
  return 0;
}
