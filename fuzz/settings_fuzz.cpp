// Any bytes as Config.ini: the four settings read as the game reads them stay in their ranges,
// saving them back and reading again gives the same four, a second save changes no byte, and
// the integer-text rule takes the raw bytes without harm.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "settings/IniFile.h"

namespace {

using brastelon::TIniFile;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "settings_fuzz: %s\n", what);
  std::abort();
}

// One folder for the whole run, on a memory file system where there is one: every save syncs.
struct WorkFolder {
  std::string path;
  WorkFolder() {
    std::string base = "/dev/shm";
    if (::access(base.c_str(), W_OK) != 0) base = std::filesystem::temp_directory_path().string();
    path = base + "/brastelon-settings-fuzz-XXXXXX";
    if (!::mkdtemp(path.data())) Fail("cannot make a temporary folder");
  }
  ~WorkFolder() { std::filesystem::remove_all(path); }
};

const std::string& ConfigPath() {
  static const WorkFolder folder;
  static const std::string path = folder.path + "/Config.ini";
  return path;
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

// The rules of LoadSettings, step by step.
Settings Load(const TIniFile& ini) {
  Settings s{};
  s.resolution = uint8_t(ini.ReadInteger("options", "resolution", 0));
  if (s.resolution != 0 && s.resolution != 1) s.resolution = 0;
  s.volume = ini.ReadInteger("options", "volume", 0);  // unchecked: the hit sound keeps it
  s.vRight = ini.ReadInteger("options", "v_right", 450);
  if (s.vRight < 350 || s.vRight > 550) s.vRight = 450;
  s.sound3D = ini.ReadBool("options", "3d_sound", true) ? 1 : 0;
  return s;
}

// The rules of SaveSettings.
void Save(TIniFile& ini, const Settings& s) {
  ini.WriteInteger("options", "resolution", s.resolution);
  ini.WriteInteger("options", "volume", s.volume);
  ini.WriteInteger("options", "v_right", s.vRight);
  ini.WriteBool("options", "3d_sound", s.sound3D == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);

  // The integer text on its own: a value it gives reads back the same from its decimal form.
  if (const auto value = brastelon::ParseIntegerText(raw)) {
    if (brastelon::ParseIntegerText(std::to_string(*value)) != value) Fail("decimal form reads differently");
  }

  const std::string& path = ConfigPath();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(raw.data(), std::streamsize(size));
    if (!out) Fail("cannot write Config.ini");
  }
  TIniFile ini(path);
  const Settings loaded = Load(ini);
  if (loaded.resolution > 1) Fail("resolution out of range");
  if (loaded.vRight < 350 || loaded.vRight > 550) Fail("v_right out of range");
  if (loaded.sound3D > 1) Fail("3d_sound is not a Boolean");

  try {
    Save(ini, loaded);
    const std::string once = FileBytes(path);
    if (!(Load(ini) == loaded)) Fail("the saved settings read back differently");
    Save(ini, loaded);
    if (FileBytes(path) != once) Fail("saving the same settings again changed the file");
  } catch (const brastelon::PlatformError& e) {
    std::fprintf(stderr, "settings_fuzz: %s\n", e.what());
    std::abort();
  }
  return 0;
}
