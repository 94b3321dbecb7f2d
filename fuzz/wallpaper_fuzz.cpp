// Any bytes as wallpaper.jpg: the conversion gives a well-formed BMP of the picture's size, or one
// of its own messages with the old wallpaper.bmp left as it was and nothing else in the folder.
// Both screen depths are tried on every input.
#include <dirent.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <jpeglib.h>

#include "platform/errors.h"
#include "settings/Wallpaper.h"

namespace {

// Pictures of more pixels than this that the conversion would decode are left out: decoding one
// takes seconds and tells nothing new about the code around the decoder.
constexpr uint64_t kMaxDecodedPixels = uint64_t{1} << 20;
constexpr uint64_t kMaxPixelBytes = uint64_t{512} << 20;  // the conversion's own refusal limit
const std::string kOldBmp = "BM an older wallpaper";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "wallpaper_fuzz: %s\n", what.c_str());
  std::abort();
}

// One folder for the whole run, on a memory file system where there is one: every BMP is synced.
struct Folder {
  std::string path, jpg, bmp;
  Folder() {
    std::string base = "/dev/shm";
    if (::access(base.c_str(), W_OK) != 0) base = std::filesystem::temp_directory_path().string();
    path = base + "/brastelon-wallpaper-fuzz-XXXXXX";
    if (!::mkdtemp(path.data())) Fail("cannot make a temporary folder");
    jpg = path + "/wallpaper.jpg";
    bmp = path + "/wallpaper.bmp";
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

const Folder& WorkFolder() {
  static const Folder folder;
  return folder;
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
  if (palette) {
    // At most 236 colours, every pixel one of them, the padding zero.
    for (uint64_t y = 0; y < header.height; ++y)
      for (uint64_t x = 0; x < rowSize; ++x) {
        const auto index = static_cast<unsigned char>(bmp[offset + y * rowSize + x]);
        if (x < header.width ? index >= 236 : index != 0) Fail("pixel outside the colour table");
      }
  }
}

bool Listed(const std::string& message, const Header& header) {
  auto starts = [&](std::string_view prefix) { return message.rfind(prefix, 0) == 0; };
  if (starts("JPEG error #")) return true;
  if (message == "Out of memory") return true;
  if (header.read && message == brastelon::Format("Unsupported JPEG picture (%d colour components)", header.components))
    return true;
  if (header.read && message == brastelon::Format("JPEG picture too large (%ux%u)", header.width, header.height))
    return true;
  return false;  // the folder is ours: no file may be missing, unwritable or short
}

void ConvertOnce(const Header& header, bool lowColourScreen) {
  const Folder& f = WorkFolder();
  const bool palette = lowColourScreen || header.components == 1;
  if (header.read) {
    const uint64_t pixels = uint64_t{header.width} * header.height;
    const uint64_t pixelBytes = (uint64_t{header.width} * (palette ? 1 : 3) + 3) / 4 * 4 * header.height;
    if (pixels > kMaxDecodedPixels && pixelBytes <= kMaxPixelBytes) return;
  }
  PutFile(f.bmp, kOldBmp);
  try {
    brastelon::ConvertJpegToBmp(f.jpg, f.bmp, lowColourScreen);
  } catch (const brastelon::PlatformError& e) {
    if (!Listed(e.what(), header)) Fail(std::string("unexpected message: ") + e.what());
    if (FileBytes(f.bmp) != kOldBmp) Fail("the old wallpaper was changed");
    if (FolderEntries(f.path) != 2) Fail("a file was left behind");
    return;
  }
  if (!header.read) Fail("converted a picture whose header libjpeg refuses");
  if (header.components != 1 && header.components != 3) Fail("converted a picture of other components");
  CheckBmp(FileBytes(f.bmp), header, palette);
  if (FolderEntries(f.path) != 2) Fail("a file was left behind");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Header header = ReadHeader(data, size);
  PutFile(WorkFolder().jpg, std::string_view(reinterpret_cast<const char*>(data), size));
  ConvertOnce(header, false);
  ConvertOnce(header, true);
  return 0;
}
