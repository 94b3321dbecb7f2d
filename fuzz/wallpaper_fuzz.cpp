// Any bytes as wallpaper.jpg, through the game's whole start-up (FormCreate on a form over
// stand-ins for the screen, input and sound: the conversion, the load of the match background,
// the settings, the display), on a true-colour and on a 256-colour desktop. The start gives a
// well-formed wallpaper.bmp of the picture's size and a background of its top-left part, or
// fails with one of the conversion's own messages, the old wallpaper.bmp left as it was and
// nothing else left in the folder. fuzz/run gives each input a few seconds and a few hundred MB
// at most, which any picture a file of this length can declare stays well within.
#include <dirent.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <jpeglib.h>

#include "app/Form1.h"
#include "platform/base/errors.h"
#include "settings/Wallpaper.h"
#include "support/fakes.h"

namespace {

using namespace brastelon;

const std::string kOldBmp = "BM an older wallpaper";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "wallpaper_fuzz: %s\n", what.c_str());
  std::abort();
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PutFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) Fail("cannot write " + path);
}

int FolderEntries(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) Fail("cannot list " + path);
  int n = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") ++n;
  }
  ::closedir(dir);
  return n;
}

// One program folder for the whole run, on a memory file system where there is one.
struct Folder {
  std::string path, jpg, bmp;
  Folder() {
    std::string base = "/dev/shm";
    if (::access(base.c_str(), W_OK) != 0) base = std::filesystem::temp_directory_path().string();
    path = base + "/brastelon-wallpaper-fuzz-XXXXXX";
    if (!::mkdtemp(path.data())) Fail("cannot make a temporary folder");
    path += '/';
    jpg = path + "wallpaper.jpg";
    bmp = path + "wallpaper.bmp";
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

// The two forms that start: one on a true-colour desktop, one on a 256-colour one.
struct Games {
  Folder folder;
  testing::FakeScreen screen;
  testing::FakeInput input;
  testing::ScriptedRandom random;
  TApplication application;
  std::unique_ptr<TForm1> trueColour, lowColour;
  Games() {
    application.ShowDialog = nullptr;
    auto make = [&](int bits) {
      return std::make_unique<TForm1>(FormEnvironment{application, screen, input,
                                                      std::make_unique<testing::NoAudio>(), random,
                                                      GameFiles::BesideProgram(folder.path), bits});
    };
    trueColour = make(24);
    lowColour = make(8);
  }
};

Games& TheGames() {
  static Games games;
  return games;
}

// The picture's header as libjpeg reads it, where it reads one.
struct Header {
  bool read = false;
  unsigned width = 0, height = 0;
  int components = 0;
};

struct QuietError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

Header ReadHeader(const uint8_t* data, size_t size) {
  static jpeg_decompress_struct cinfo;
  static QuietError err;
  static Header header;
  header = {};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<QuietError*>(c->err)->jump, 1); };
  err.pub.emit_message = [](j_common_ptr, int) {};
  jpeg_create_decompress(&cinfo);
  if (setjmp(err.jump) == 0) {
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    header = {true, cinfo.image_width, cinfo.image_height, cinfo.num_components};
  }
  jpeg_destroy_decompress(&cinfo);
  return header;
}

uint32_t Field(const std::string& b, size_t offset, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[offset + size_t(i)]);
  return v;
}

void CheckBmp(const std::string& bmp, const Header& header, bool palette) {
  const size_t offset = palette ? 14 + 40 + 1024 : 14 + 40;
  const uint64_t rowSize = (uint64_t{header.width} * (palette ? 1 : 3) + 3) / 4 * 4;
  const uint64_t pixelBytes = rowSize * header.height;
  if (bmp.size() != offset + pixelBytes) Fail("the BMP has " + std::to_string(bmp.size()) + " bytes");
  if (bmp.compare(0, 2, "BM") != 0 || Field(bmp, 2, 4) != bmp.size() || Field(bmp, 10, 4) != offset ||
      Field(bmp, 14, 4) != 40 || Field(bmp, 18, 4) != header.width || Field(bmp, 22, 4) != header.height ||
      Field(bmp, 26, 2) != 1 || Field(bmp, 28, 2) != (palette ? 8u : 24u) || Field(bmp, 30, 4) != 0 ||
      Field(bmp, 34, 4) != pixelBytes)
    Fail("malformed BMP headers");
  for (uint64_t y = 0; y < header.height; ++y)
    for (uint64_t x = uint64_t{header.width} * (palette ? 1 : 3); x < rowSize; ++x)
      if (bmp[offset + y * rowSize + x] != 0) Fail("padding that is not zero");
  if (palette) {
    // At most 236 colours, every pixel one of them.
    for (uint64_t y = 0; y < header.height; ++y)
      for (uint64_t x = 0; x < header.width; ++x)
        if (static_cast<unsigned char>(bmp[offset + y * rowSize + x]) >= 236) Fail("pixel outside the colour table");
  }
}

bool Listed(const std::string& message, const Header& header) {
  auto starts = [&](std::string_view prefix) { return message.rfind(prefix, 0) == 0; };
  if (starts("JPEG error #")) return true;
  if (message == "Out of memory") return true;
  if (message == Format("JPEG picture has more than %d scans", kMaxScans)) return true;
  if (!header.read) return false;
  return message == Format("Unsupported JPEG picture (%d colour components)", header.components) ||
         message == Format("JPEG picture too large (%ux%u)", header.width, header.height) ||
         message == Format("JPEG file too short for a %ux%u picture", header.width, header.height);
  // The folder is ours: no file may be missing, unwritable or short.
}

void StartOnce(TForm1& form, const Header& header) {
  const Folder& f = TheGames().folder;
  const bool palette = form.DesktopBitsPerPixel <= 8 || header.components == 1;
  PutFile(f.bmp, kOldBmp);
  try {
    form.FormCreate();
  } catch (const PlatformError& e) {
    if (!Listed(e.what(), header)) Fail(std::string("unexpected message: ") + e.what());
    if (FileBytes(f.bmp) != kOldBmp) Fail("the old wallpaper was changed");
    if (FolderEntries(f.path) != 2) Fail("a file was left behind");
    return;
  }
  if (!header.read) Fail("started with a picture whose header libjpeg refuses");
  if (header.components != 1 && header.components != 3) Fail("converted a picture of other components");
  const std::string bmp = FileBytes(f.bmp);
  CheckBmp(bmp, header, palette);
  const Picture& background = form.DXImageList1.Items.Find("game_fon").Picture;
  if (background.Width != int(std::min(header.width, 800u)) || background.Height != int(std::min(header.height, 600u)))
    Fail("the background is not the picture's top-left part");
  // Its corners are the BMP's pixels there (the BMP's rows bottom-up, blue first).
  const size_t offset = palette ? 14 + 40 + 1024 : 14 + 40;
  const uint64_t rowSize = (uint64_t{header.width} * (palette ? 1 : 3) + 3) / 4 * 4;
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{background.Width - 1, background.Height - 1}}) {
    const size_t at = offset + (header.height - 1 - unsigned(y)) * rowSize + unsigned(x) * (palette ? 1 : 3);
    const size_t bgr = palette ? 54 + 4 * size_t(static_cast<unsigned char>(bmp[at])) : at;
    const uint8_t* shown = &background.Rgb[(size_t(y) * size_t(background.Width) + size_t(x)) * 3];
    if (shown[0] != uint8_t(bmp[bgr + 2]) || shown[1] != uint8_t(bmp[bgr + 1]) || shown[2] != uint8_t(bmp[bgr]))
      Fail("the background's pixels are not the BMP's");
  }
  if (!form.DXDraw1.Initialized()) Fail("started without a display");
  if (FolderEntries(f.path) != 2) Fail("a file was left behind");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Header header = ReadHeader(data, size);
  Games& games = TheGames();
  PutFile(games.folder.jpg, std::string_view(reinterpret_cast<const char*>(data), size));
  StartOnce(*games.trueColour, header);
  StartOnce(*games.lowColour, header);
  return 0;
}
