// The wallpaper: JPEG to BMP conversion, its layout, its agreement with djpeg, and its failures.
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/errors.h"
#include "support/child.h"
#include "platform/components/bmp.h"
#include "platform/drawing/picture.h"
#include "settings/Wallpaper.h"
#include "support/jpeg_writer.h"

namespace brastelon {
namespace {

using Bytes = std::vector<unsigned char>;
using testing::HandToChild;
using testing::MessageInChild;

// The tests fill this by position: {64, 48, 3, false, true} is a baseline colour picture with full
// chroma.
struct JpegPicture {
  unsigned width;
  unsigned height;
  int components;  // 1 greyscale, 3 colour, 4 CMYK
  bool progressive = false;
  bool fullChroma = false;  // 4:4:4 instead of the default 4:2:0
};

// A picture with smooth gradients and some texture, compressed by libjpeg.
Bytes MakeJpeg(const JpegPicture& picture) {
  const auto components = static_cast<unsigned>(picture.components);
  // The fixed seed makes equal settings give equal pixels on each call. The generator carries on
  // from row to row, so the result also depends on rows being asked for in order.
  uint32_t noise = 12345;
  const std::string bytes = testing::EncodeJpeg(
      picture.width, picture.height,
      {.components = picture.components, .quality = 85, .progressive = picture.progressive, .fullChroma = picture.fullChroma},
      [&](unsigned y, unsigned char* row) {
        for (unsigned x = 0; x < picture.width; ++x) {
          for (unsigned c = 0; c < components; ++c) {
            noise = noise * 1103515245u + 12345u;
            // Channels 0 and 2 climb by 6 a row and channel 1 by 3, plus noise of 0 to 31. The sum
            // may pass 255; the cast below keeps the low eight bits, so a gradient wraps round and
            // leaves sharp edges in the picture.
            const unsigned value = (x * 255 / picture.width) * (c + 1) + y * 3 * (2 - c % 2) + ((noise >> 16) & 31);
            row[x * components + c] = static_cast<unsigned char>(value);
          }
        }
      });
  return Bytes(bytes.begin(), bytes.end());
}

// Reads a little-endian number by starting at its highest byte: 28 00 00 00 in hexadecimal gives
// 40. A file too short for the field makes at() throw instead of reading past the end.
uint32_t Field(const Bytes& b, std::size_t offset, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | b.at(offset + static_cast<std::size_t>(i));
  return v;
}

// Gives each test its own folder with fixed paths for the source JPEG and the resulting BMP. A
// test typically saves a JPEG, runs Convert, then checks the message, the BMP's bytes and the
// names left in the folder.
class WallpaperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "brastelon-wallpaper-XXXXXX";
    // mkdtemp replaces the six X characters in place, so afterwards the pattern holds the real
    // folder name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    jpg_ = dir_ + "/wallpaper.jpg";
    bmp_ = dir_ + "/wallpaper.bmp";
  }
  // A test may leave the folder read-only, and an ordinary user could not delete its entries then,
  // so write permission comes back first.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    std::filesystem::remove_all(dir_);
  }

  static void Save(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened reads as empty, so a missing BMP shows up as a wrong size in the
  // caller's check.
  static Bytes Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order; sorting lets the tests compare with a fixed list,
    // which also exposes any leftover temporary file.
    std::sort(names.begin(), names.end());
    return names;
  }
  // The conversion's message, "" when it succeeded.
  std::string Convert(bool lowColourScreen) const {
    // Only PlatformError becomes a message; another kind of exception leaves this method and fails
    // the test.
    try {
      ConvertJpegToBmp(jpg_, bmp_, lowColourScreen);
      return "";
    } catch (const PlatformError& e) {
      return e.what();
    }
  }

  std::string dir_;
  std::string jpg_;
  std::string bmp_;
};

// Checks the headers, the file size and the row padding. Rows are padded to a multiple of 4 bytes:
// 101 pixels at 24 bits take 303 bytes and fill 304, while at 8 bits they take 101 and fill 104.
TEST_F(WallpaperTest, BmpLayout) {
  struct Case {
    JpegPicture picture;
    bool lowColourScreen;
    uint32_t bitsPerPixel;
    uint32_t rowSize;
    uint32_t fileSize;
  };
  const Case cases[] = {
      {{640, 480, 3}, false, 24, 1920, 921654},
      {{101, 8, 3}, false, 24, 304, 54 + 304 * 8},
      {{101, 8, 3}, true, 8, 104, 1078 + 104 * 8},
      {{101, 8, 1}, false, 8, 104, 1078 + 104 * 8},
      {{1, 3, 3}, false, 24, 4, 54 + 4 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.picture.width << "x" << c.picture.height << " "
                                    << c.picture.components << " components, low colour "
                                    << c.lowColourScreen);
    Save(jpg_, MakeJpeg(c.picture));
    ASSERT_EQ(Convert(c.lowColourScreen), "");
    const Bytes bmp = Load(bmp_);
    const bool palette = c.bitsPerPixel == 8;
    // The headers take 14 + 40 = 54 bytes; a palette adds 256 entries of 4 bytes, giving 1078.
    const uint32_t offset = palette ? 1078 : 54;
    const uint32_t pixelBytes = c.rowSize * c.picture.height;
    ASSERT_EQ(bmp.size(), c.fileSize);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // Pairs of offset and expected value for the four-byte fields. The two-byte ones at 26 and 28
    // are read separately below, since a four-byte read at 26 would take in both.
    const std::pair<std::size_t, uint32_t> fields[] = {
        {2, c.fileSize}, {6, 0}, {10, offset}, {14, 40}, {18, c.picture.width}, {22, c.picture.height},
        {30, 0}, {34, pixelBytes}, {38, 0}, {42, 0}, {46, palette ? 256u : 0u}, {50, 0},
    };
    for (const auto& [at, value] : fields) EXPECT_EQ(Field(bmp, at, 4), value) << "field at " << at;
    EXPECT_EQ(Field(bmp, 26, 2), 1u);
    EXPECT_EQ(Field(bmp, 28, 2), c.bitsPerPixel);
    // For the 101-pixel colour row this is 303, so just byte 303 of its 304 is checked as padding.
    const uint32_t used = c.picture.width * c.bitsPerPixel / 8;
    for (uint32_t y = 0; y < c.picture.height; ++y) {
      for (uint32_t x = used; x < c.rowSize; ++x) {
        ASSERT_EQ(bmp[offset + y * c.rowSize + x], 0) << "pad byte of row " << y;
      }
    }
  }
}

// A greyscale picture gets a palette even when the screen is not low colour. Only 236 of the 256
// entries are in use: they rise strictly from black at 0 to white at 235, and the rest stay zero.
TEST_F(WallpaperTest, GreyscaleGivesRisingGreyPalette) {
  Save(jpg_, MakeJpeg({64, 40, 1}));
  ASSERT_EQ(Convert(false), "");
  const Bytes bmp = Load(bmp_);
  ASSERT_EQ(bmp.size(), 1078u + 64 * 40);
  for (int i = 0; i < 256; ++i) {
    // The palette starts right after the 54 header bytes. Entries are blue, green, red and a zero,
    // so entry[-4] further down is the blue of the previous entry, which is why index 0 is kept
    // out of that comparison.
    const unsigned char* entry = &bmp[54 + 4 * static_cast<std::size_t>(i)];
    EXPECT_EQ(entry[0], entry[1]) << i;
    EXPECT_EQ(entry[1], entry[2]) << i;
    EXPECT_EQ(entry[3], 0) << i;
    if (i == 0 || i >= 236) {
      EXPECT_EQ(entry[0], 0) << i;
    }
    if (i > 0 && i < 236) {
      EXPECT_GT(entry[0], entry[-4]) << i;
    }
  }
  EXPECT_EQ(bmp[54 + 4 * 235], 255);
  // No pixel may point at one of the unused black entries from 236 up.
  EXPECT_TRUE(std::all_of(bmp.begin() + 1078, bmp.end(), [](unsigned char p) { return p < 236; }));
}

// Asks the shell whether djpeg is on the path, so that the tests can leave out the comparison
// where it is not installed.
bool HaveDjpeg() { return std::system("command -v djpeg >/dev/null 2>&1") == 0; }

// djpeg's BMP of the same picture with the same settings. It exits with 2 after warnings.
Bytes DjpegBmp(const std::string& jpg, const std::string& out, const std::string& options) {
  const std::string command = "djpeg -bmp " + options + " -outfile '" + out + "' '" + jpg + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  // The ASSERT macros return without a value and cannot be used in a function that returns one, so
  // a failure is recorded here and the run goes on.
  EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2)) << command;
  std::ifstream in(out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// djpeg leaves the image-size field at 0; everything else must be the same bytes.
void ExpectSameAsDjpeg(Bytes ours, Bytes theirs) {
  // Equal lengths are required before std::mismatch, which walks the second range for as long as
  // the first, and the 54-byte minimum keeps the two fills inside the headers.
  ASSERT_EQ(ours.size(), theirs.size());
  ASSERT_GE(ours.size(), 54u);
  // Clearing bytes 34 to 37 on both sides takes the image size out of the comparison.
  std::fill(ours.begin() + 34, ours.begin() + 38, 0);
  std::fill(theirs.begin() + 34, theirs.begin() + 38, 0);
  const auto mismatch = std::mismatch(ours.begin(), ours.end(), theirs.begin());
  EXPECT_TRUE(mismatch.first == ours.end()) << "first difference at byte " << (mismatch.first - ours.begin());
}

// Byte-for-byte agreement with djpeg covers palette choice, dithering, chroma upsampling and row
// order together, for both baseline and progressive sources.
TEST_F(WallpaperTest, SameColoursAndPixelsAsDjpeg) {
  if (!HaveDjpeg()) {
    GTEST_SKIP() << "djpeg is not installed";
  }
  struct Case {
    const char* name;
    JpegPicture picture;
    bool lowColourScreen;
  };
  const Case cases[] = {
      {"colour 4:2:0", {37, 23, 3}, false},
      {"colour 4:2:0, low colour", {37, 23, 3}, true},
      {"colour 4:4:4, low colour", {64, 48, 3, false, true}, true},
      {"greyscale", {31, 17, 1}, false},
      {"greyscale, low colour", {31, 17, 1}, true},
      {"progressive colour", {51, 29, 3, true}, false},
      {"progressive colour, low colour", {51, 29, 3, true}, true},
      {"progressive greyscale", {45, 33, 1, true}, false},
      {"larger colour", {333, 211, 3}, false},
      {"larger colour, low colour", {333, 211, 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Save(jpg_, MakeJpeg(c.picture));
    ASSERT_EQ(Convert(c.lowColourScreen), "");
    // Greyscale always means a palette, colour only on a low-colour screen.
    const bool palette = c.picture.components == 1 || c.lowColourScreen;
    // Both palette variants ask for 236 colours with Floyd-Steinberg dithering. Greyscale adds
    // -onepass, which uses a fixed, evenly spaced palette; without it, as for colour, djpeg makes
    // a first pass to choose colours from the picture itself.
    const std::string options = !palette                     ? ""
                                : c.picture.components == 1 ? "-colors 236 -dither fs -onepass"
                                                            : "-colors 236 -dither fs";
    ExpectSameAsDjpeg(Load(bmp_), DjpegBmp(jpg_, dir_ + "/djpeg.bmp", options));
  }
}

// Where no wallpaper.bmp can be made, the background comes straight from the conversion: the
// same pixels as the file gives, for every variant, wider or narrower, taller or lower than the
// part the match shows.
TEST_F(WallpaperTest, WithoutAFileTheBackgroundHasThePixelsTheFileGives) {
  struct Case {
    JpegPicture picture;
    bool lowColourScreen;
  };
  const Case cases[] = {
      {{1025, 77, 3}, false},  {{101, 700, 3}, false}, {{1025, 77, 3}, true},
      {{101, 700, 3, true}, true}, {{83, 610, 1}, false}, {{900, 31, 1, true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.picture.width << "x" << c.picture.height << ", " << c.picture.components
                                      << " components" << (c.lowColourScreen ? ", a 256-colour screen" : ""));
    Save(jpg_, MakeJpeg(c.picture));
    ASSERT_EQ(Convert(c.lowColourScreen), "");
    // Both routes get the same 800 by 600 limits, so any cropping has to agree as well.
    const Picture fromFile = LoadBmpFile(bmp_, 800, 600);
    // With the file gone before the second route runs, the folder check at the end shows that the
    // in-memory conversion creates none.
    std::filesystem::remove(bmp_);
    const Picture inMemory = ConvertJpegToPicture(jpg_, c.lowColourScreen, 800, 600);
    EXPECT_EQ(inMemory.Width, fromFile.Width);
    EXPECT_EQ(inMemory.Height, fromFile.Height);
    // Comparing inside EXPECT_TRUE keeps a failure to one short line; EXPECT_EQ would try to print
    // the pixel data.
    EXPECT_TRUE(inMemory.Rgb == fromFile.Rgb) << "other pixels";
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"wallpaper.jpg"});
  }
}

TEST_F(WallpaperTest, TruncatedPictureConvertsAsFarAsItGoes) {
  // A cut progressive picture lacks later scans, which the decoder's block smoothing makes up.
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    Bytes jpeg = MakeJpeg({120, 90, 3, progressive});
    // Half of the bytes leaves the headers whole but cuts off the later image data.
    jpeg.resize(jpeg.size() / 2);
    Save(jpg_, jpeg);
    ASSERT_EQ(Convert(false), "");
    // The BMP still has its full size: 120 pixels take 360 bytes, already a multiple of 4, for all
    // 90 rows.
    EXPECT_EQ(Load(bmp_).size(), 54u + 360 * 90);
    // Only this comparison depends on djpeg; the size check above runs everywhere.
    if (HaveDjpeg()) {
      ExpectSameAsDjpeg(Load(bmp_), DjpegBmp(jpg_, dir_ + "/djpeg.bmp", ""));
    }
  }
}

TEST_F(WallpaperTest, ReplacesOldWallpaperWholeKeepingItsMode) {
  // The old file is far larger than the new one of 54 + 192 * 48 = 9270 bytes, so writing over it
  // without cutting it short would leave a tail and fail the size check.
  Save(bmp_, Bytes(3'000'000, 0xAB));
  ::chmod(bmp_.c_str(), 0640);
  Save(jpg_, MakeJpeg({64, 48, 3}));
  ASSERT_EQ(Convert(false), "");
  EXPECT_EQ(Load(bmp_).size(), 54u + 192 * 48);
  struct stat info {};
  ASSERT_EQ(::stat(bmp_.c_str(), &info), 0);
  // The mask drops the file type from st_mode and leaves the permission bits, which must still be
  // those set on the old file.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"wallpaper.bmp", "wallpaper.jpg"}));
}

// A baseline JPEG whose frame header claims another size.
Bytes WithForgedSize(Bytes jpeg, unsigned width, unsigned height) {
  // The bound keeps index i + 8, the last byte written, inside the data.
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
    // FF C0 opens a baseline frame header. Two length bytes and one precision byte follow, then
    // height and width, high byte first: 60000 is EA60 in hexadecimal, stored as EA and 60.
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
      jpeg[i + 6] = static_cast<unsigned char>(height);
      jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
      jpeg[i + 8] = static_cast<unsigned char>(width);
      return jpeg;
    }
  }
  // Without a header the test is marked as failed, and the picture goes back unchanged.
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// Each kind of bad source must give its own message, leave the old wallpaper's bytes alone and add
// no file to the folder.
TEST_F(WallpaperTest, UndecodablePicturesAreReportedAndLeaveOldWallpaper) {
  const std::string textFile = "This is not a picture.\n";
  struct Case {
    const char* name;
    std::optional<Bytes> jpeg;  // none: no wallpaper.jpg at all
    std::string message;
  };
  // The CMYK picture is a valid JPEG that is refused for its four components. The forged one holds
  // data for 16x16 pixels only, so the expected message shows that it is turned down for its
  // claimed size, not for running out of data.
  const Case cases[] = {
      {"missing file", std::nullopt, "Cannot open file " + jpg_},
      {"empty file", Bytes{}, "JPEG error #42"},  // JERR_INPUT_EMPTY
      {"text file", Bytes(textFile.begin(), textFile.end()), "JPEG error #53"},  // JERR_NO_SOI
      {"CMYK picture", MakeJpeg({16, 16, 4}), "Unsupported JPEG picture (4 colour components)"},
      {"forged huge size", WithForgedSize(MakeJpeg({16, 16, 3}), 60000, 60000),
       "JPEG picture too large (60000x60000)"},
  };
  // This is not a valid BMP, just a recognisable pattern that shows whether the file was touched.
  const Bytes oldBmp(100, 0x42);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's picture, so a case without a JPEG does not depend on its place in
    // the list.
    std::filesystem::remove(jpg_);
    if (c.jpeg) Save(jpg_, *c.jpeg);
    Save(bmp_, oldBmp);
    EXPECT_EQ(Convert(false), c.message);
    EXPECT_EQ(Load(bmp_), oldBmp);
    EXPECT_EQ(FolderNames(), (c.jpeg ? std::vector<std::string>{"wallpaper.bmp", "wallpaper.jpg"}
                                     : std::vector<std::string>{"wallpaper.bmp"}));
  }
  // A folder in the picture's place must be reported like a missing file, although on Linux fopen
  // can open a folder for reading and only the read fails.
  std::filesystem::remove(jpg_);
  std::filesystem::create_directory(jpg_);
  EXPECT_EQ(Convert(false), "Cannot open file " + jpg_);
}

// Covers two separate obstacles. A read-only file in a writable folder could still be replaced by
// renaming over it, so the error expected there means the old file's own permissions count too; in
// a read-only folder no new file can be made at all.
TEST_F(WallpaperTest, UnwritableWallpaperOrFolderCannotBeCreated) {
  struct Case {
    const char* name;
    bool oldBmp;  // read-only wallpaper.bmp in a writable folder, or none in a read-only folder
  };
  const Bytes oldBmp(100, 0x42);
  Save(jpg_, MakeJpeg({32, 32, 3}));
  for (const Case c : {Case{"read-only wallpaper", true}, Case{"read-only folder", false}}) {
    SCOPED_TRACE(c.name);
    // Deleting needs write permission on the folder, not on the file, so the first round's
    // read-only wallpaper goes away here.
    std::filesystem::remove(bmp_);
    HandToChild(dir_);
    ::chmod(jpg_.c_str(), 0644);
    if (c.oldBmp) {
      Save(bmp_, oldBmp);
      HandToChild(bmp_);
      ::chmod(bmp_.c_str(), 0444);
      ::chmod(dir_.c_str(), 0755);
    } else {
      ::chmod(dir_.c_str(), 0555);
    }
    // Root is not held back by permission bits, so the conversion has to run as an ordinary user
    // for the error to appear.
    const auto message = MessageInChild(true, [this] { ConvertJpegToBmp(jpg_, bmp_, false); });
    if (!message) {
      GTEST_SKIP() << "cannot run as an unprivileged user";
    }
    // The folder is made writable again right after this check, which the next round's removal and
    // saving rely on.
    EXPECT_EQ(*message, "Cannot create file " + bmp_);
    ::chmod(dir_.c_str(), 0700);
    EXPECT_EQ(FolderNames(), (c.oldBmp ? std::vector<std::string>{"wallpaper.bmp", "wallpaper.jpg"}
                                       : std::vector<std::string>{"wallpaper.jpg"}));
    if (c.oldBmp) {
      EXPECT_EQ(Load(bmp_), oldBmp);
    }
  }
}

TEST_F(WallpaperTest, DiskFullIsAStreamWriteErrorAndKeepsOldWallpaper) {
  const Bytes oldBmp(100, 0x42);
  Save(bmp_, oldBmp);
  Save(jpg_, MakeJpeg({640, 480, 3}));
  // The size limit and the ignored signal belong to the process that sets them, so they are set
  // inside the function run in the child and do not reach the other tests.
  const auto message = MessageInChild(false, [this] {
    ::signal(SIGXFSZ, SIG_IGN);
    // The BMP needs 921,654 bytes, so writing hits the 100,000-byte limit partway. With SIGXFSZ
    // ignored, the write returns an error instead of the signal ending the process, which stands
    // in for a full disk.
    const rlimit limit{100'000, 100'000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ConvertJpegToBmp(jpg_, bmp_, false);
  });
  // Reading an empty optional is undefined, so the test stops here if no message came back.
  ASSERT_TRUE(message);
  EXPECT_EQ(*message, "Stream write error");
  EXPECT_EQ(Load(bmp_), oldBmp);
  // The partly written output must be gone too, not only the old file kept.
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"wallpaper.bmp", "wallpaper.jpg"}));
}

}  // namespace
}  // namespace brastelon
