// The match background read from a BMP file: its pixels, and the game's own message for a file
// it cannot read or use.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/components/imagelist.h"
#include "support/child.h"
#include "support/files.h"

namespace brastelon {
namespace {

using testing::HandToChild;
using testing::MessageInChild;
using testing::TempFolder;
using testing::WriteFile;

// Stores the low `size` bytes of `value`, lowest byte first, the order BMP headers use: Put(bytes,
// 10, 54, 4) writes 54, 0, 0, 0. It overwrites in place, so `bytes` must already reach `at +
// size`.
void Put(std::string& bytes, std::size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

// A 24-bit BMP, rows bottom-up and padded to four bytes, of pixels (r, g, b) = (10x, 10y, 7).
std::string Bmp(int width, int height) {
  // Rounds the row up to a multiple of four: three pixels take 9 bytes, stored as 12.
  const int stride = (width * 3 + 3) / 4 * 4;
  // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also serves the
  // fields not set below, such as compression (0 is uncompressed), and the row padding.
  std::string bytes(54 + std::size_t(stride * height), '\0');
  bytes[0] = 'B', bytes[1] = 'M';
  Put(bytes, 2, uint32_t(bytes.size()), 4);
  Put(bytes, 10, 54, 4);
  Put(bytes, 14, 40, 4);
  Put(bytes, 18, uint32_t(width), 4);
  Put(bytes, 22, uint32_t(height), 4);
  Put(bytes, 26, 1, 2);
  Put(bytes, 28, 24, 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // A positive height in the header means bottom-up rows, so y = 0 is written last: in a 3 x 2
      // picture pixel (0, 0) lies at 66 and (0, 1) at 54.
      const std::size_t at = 54 + std::size_t((height - 1 - y) * stride + x * 3);
      // The file keeps blue, green, red. Coordinates above 25 would wrap, as 10 * 26 no longer
      // fits a byte.
      bytes[at] = 7, bytes[at + 1] = char(10 * y), bytes[at + 2] = char(10 * x);
    }
  return bytes;
}

// What loading `path` into the item says: "" when it loaded, else the message shown.
std::string LoadMessage(TPictureCollectionItem& item, const std::string& path) {
  try {
    item.LoadPictureFromFile(path);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(BmpFile, LoadsTheTopRowFirst) {
  TempFolder folder;
  WriteFile(folder / "wallpaper.bmp", Bmp(3, 2));
  TPictureCollectionItem item;
  ASSERT_EQ(LoadMessage(item, folder / "wallpaper.bmp"), "");
  ASSERT_EQ(item.Picture.Width, 3);
  ASSERT_EQ(item.Picture.Height, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Rows in Rgb follow each other without the file's padding: pixel (2, 1) starts at (3 + 2) *
      // 3 = 15.
      const uint8_t* p = &item.Picture.Rgb[std::size_t((y * 3 + x) * 3)];
      EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{10 * x, 10 * y, 7})) << x << "," << y;
    }
}

TEST(BmpFile, AFileThatCannotBeReadOrUsedIsReportedAndTheOldPictureStays) {
  TempFolder folder;
  const std::string path = folder / "wallpaper.bmp";
  struct Case {
    const char* name;
    void (*make)(const std::string& path);  // null: no file at all
    std::string message;
  };
  // The text file starts with the BMP signature, so checking that alone is not enough; the cut one
  // keeps both headers but only 6 of its 24 pixel bytes.
  const Case cases[] = {
      {"missing file", nullptr, "Cannot open file " + path},
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "Cannot open file " + path},
      {"empty file", [](const std::string& p) { WriteFile(p, ""); }, "Bitmap image is not valid"},
      {"text file", [](const std::string& p) { WriteFile(p, "BM is not a picture\n"); }, "Bitmap image is not valid"},
      {"cut short", [](const std::string& p) { WriteFile(p, Bmp(3, 2).substr(0, 60)); }, "Bitmap image is not valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one path, and one of them leaves a folder there.
    std::filesystem::remove_all(path);
    if (c.make) c.make(path);
    TPictureCollectionItem item;
    // A known 1 x 1 picture, so a failed load that touched the pixels would show.
    item.Picture.Width = item.Picture.Height = 1;
    item.Picture.Rgb = {1, 2, 3};
    EXPECT_EQ(LoadMessage(item, path), c.message);
    EXPECT_EQ(item.Picture.Rgb, (std::vector<uint8_t>{1, 2, 3}));
  }
}

TEST(BmpFile, AFileWithoutReadPermissionCannotBeOpened) {
  TempFolder folder;
  const std::string path = folder / "wallpaper.bmp";
  WriteFile(path, Bmp(3, 2));
  HandToChild(folder.Path());
  HandToChild(path);
  ::chmod(path.c_str(), 0200);
  // Mode 0200 leaves the owner write access only, but the superuser reads the file regardless, so
  // the load has to run unprivileged.
  const auto message = MessageInChild(true, [&] {
    TPictureCollectionItem item;
    item.LoadPictureFromFile(path);
  });
  if (!message) GTEST_SKIP() << "cannot run as an unprivileged user";
  EXPECT_EQ(*message, "Cannot open file " + path);
}

}  // namespace
}  // namespace brastelon
