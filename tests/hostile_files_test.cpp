// Files as a player's folder can hold them, hostile or merely unusual: every start with them ends
// or runs without hanging and within a few hundred MB, says the game's own message, and leaves
// the old files as they were. Each start runs the real form in a child process, under a generous
// guard, and its peak resident memory is read from the ended process.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/errors.h"
#include "settings/Wallpaper.h"
#include "support/child.h"
#include "support/game.h"
#include "support/jpeg_writer.h"

namespace brastelon {
namespace {

using testing::ChildOutcome;
using testing::Game;
using testing::GameOptions;
using testing::ReadFile;
using testing::RunInChild;
using testing::TempFolder;
using testing::WriteFile;

constexpr unsigned kGuardSeconds = 300;  // far beyond any of these starts: a hang, not a pace

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
// A few hundred MB, in KiB. AddressSanitizer keeps freed memory aside for a while (its quarantine,
// 256 MB), which counts as resident too.
constexpr long kFewHundredMb = (400 + (kAddressSanitizer ? 256 : 0)) << 10;

// A greyscale JPEG made by libjpeg, progressive or baseline, of smooth shades.
std::string GreyJpeg(unsigned width, unsigned height, bool progressive) {
  return testing::EncodeJpeg(width, height, {.components = 1, .progressive = progressive}, [&](unsigned y, unsigned char* row) {
    for (unsigned x = 0; x < width; ++x) row[x] = static_cast<unsigned char>((x + y) / 16);
  });
}

// The picture with `count` scans added before its end, each of no data at all.
std::string WithEmptyScans(std::string jpeg, int count) {
  // One component, the AC coefficients 1 to 63: what the decoder reads over the whole picture.
  const std::string scan("\xFF\xDA\x00\x08\x01\x01\x00\x01\x3F\x00", 10);
  std::string scans;
  for (int i = 0; i < count; ++i) scans += scan;
  jpeg.insert(jpeg.size() - 2, scans);  // before the end-of-image marker
  return jpeg;
}

// The picture with the size in its frame header changed: it then declares another picture.
std::string WithSize(std::string jpeg, unsigned width, unsigned height) {
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    if (jpeg[i] == '\xFF' && (marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA)) {
      jpeg[i + 5] = char(height >> 8), jpeg[i + 6] = char(height & 255);
      jpeg[i + 7] = char(width >> 8), jpeg[i + 8] = char(width & 255);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

std::string Seed(const char* name) { return ReadFile(std::string(BRASTELON_SOURCE_DIR) + "/fuzz/corpus/wallpaper/" + name); }

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::string kOldBmp = "BM an older wallpaper";
const std::string kOldSettings = "[options]\r\nresolution=1\r\nv_right=500\r\n";

void Put(const TempFolder& folder, const std::string& name, const std::string& bytes) { WriteFile(folder / name, bytes); }

// What kind of file a name is, as `ls -l` would say it; links by their target.
std::string Kind(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec || !std::filesystem::exists(status)) return "none";
  if (std::filesystem::is_symlink(status)) return "link to " + std::filesystem::read_symlink(path).string();
  if (std::filesystem::is_fifo(status)) return "pipe";
  if (std::filesystem::is_directory(status)) return "folder";
  return "file";
}

// A start in a folder of its own that `prepare` fills (beside the old wallpaper.bmp and
// settings), then a close: what the game said, as "<start's dialog>" or "started; <close's
// dialogs>", and what its files are afterwards.
struct Start {
  std::string said;
  std::string bmp, settings;    // their bytes, or their kind when not a file
  std::vector<std::string> names;
  std::string folder;
};

// A file by its size and its last 200 bytes (the whole of a small one), anything else by its
// kind; read without holding a large file in memory.
std::string Describe(const std::string& path) {
  std::string kind = Kind(path);
  if (kind != "file") return kind;
  const auto size = std::filesystem::file_size(path);
  std::ifstream in(path, std::ios::binary);
  in.seekg(std::streamoff(size > 200 ? size - 200 : 0));
  std::string tail(std::min<std::uintmax_t>(size, 200), '\0');
  in.read(tail.data(), std::streamsize(tail.size()));
  return std::to_string(size) + ":" + tail;
}

// A large settings file of `blankLines` bare line ends before `text`, written a piece at a time.
void PutBlankLinesThen(const std::string& path, std::size_t blankLines, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  const std::string piece(1 << 20, '\n');
  for (std::size_t left = blankLines; left > 0; left -= std::min(left, piece.size()))
    out.write(piece.data(), std::streamsize(std::min(left, piece.size())));
  out << text;
}

Start StartAndClose(const std::function<void(const TempFolder&)>& prepare) {
  GameOptions options;
  options.wallpaper = false;
  options.prepare = [&](const TempFolder& f) {
    Put(f, "wallpaper.bmp", kOldBmp);
    Put(f, "Config.ini", kOldSettings);
    prepare(f);
  };
  Game g(std::move(options));
  Start start;
  start.folder = g.Folder.Path();
  if (g.Started) {
    g.Form->Close();
    start.said = "started";
    for (const std::string& dialog : g.Dialogs) start.said += "; " + dialog;
  } else {
    start.said = g.Dialogs.empty() ? "failed without a word" : g.Dialogs.front();
  }
  start.bmp = Describe(g.Folder / "wallpaper.bmp");
  start.settings = Describe(g.Folder / "Config.ini");
  start.names = FolderNames(g.Folder.Path());
  return start;
}

// The same in a child process, under the guard; its peak memory too.
struct ChildStart {
  ChildOutcome outcome;
  Start start;
};

// Fields passed from the child, each as its length and its bytes.
std::string Field(const std::string& bytes) { return std::to_string(bytes.size()) + ":" + bytes; }
std::string NextField(const std::string& text, std::size_t& at) {
  const std::size_t colon = text.find(':', at);
  if (colon == std::string::npos) return {};
  const std::size_t size = std::stoul(text.substr(at, colon - at));
  at = colon + 1 + size;
  return text.substr(colon + 1, size);
}

ChildStart StartAndCloseInChild(const std::function<void(const TempFolder&)>& prepare) {
  ChildStart result;
  result.outcome = RunInChild(
      [&] {
        const Start s = StartAndClose(prepare);
        std::string names;
        for (const std::string& name : s.names) names += name + ',';
        return Field(s.said) + Field(s.folder) + Field(names) + Field(s.bmp) + Field(s.settings);
      },
      kGuardSeconds);
  const std::string& text = result.outcome.said;
  std::size_t at = 0;
  result.start.said = NextField(text, at);
  result.start.folder = NextField(text, at);
  const std::string names = NextField(text, at);
  for (std::size_t from = 0, comma; (comma = names.find(',', from)) != std::string::npos; from = comma + 1)
    result.start.names.push_back(names.substr(from, comma - from));
  result.start.bmp = NextField(text, at);
  result.start.settings = NextField(text, at);
  return result;
}

// How a small file is told: its size and its bytes.
std::string Sized(const std::string& bytes) { return std::to_string(bytes.size()) + ":" + bytes; }

TEST(HostileFiles, EveryStartEndsWithinAFewHundredMegabytesWithItsMessageAndKeepsTheOldFiles) {
  // Pictures made once: a real progressive picture, and one declaring 16000x16000 pixels, each
  // followed by 10000 scans without data.
  const std::string scanBomb = WithEmptyScans(GreyJpeg(2048, 2048, true), 10000);
  const std::string hugeScanBomb = WithSize(scanBomb, 16000, 16000);
  const std::string good = GreyJpeg(64, 48, false);
  const std::string savedTail = "\r\nvolume=0\r\n3d_sound=1\r\n";  // what a save adds to the old settings

  struct Case {
    const char* name;
    std::function<void(const TempFolder&)> prepare;
    std::string said;      // with <F> for the folder
    std::string bmp;       // afterwards: Sized(bytes) of a file, or its kind ("" unchecked)
    std::string settings;  // the same; "saved" for the old settings saved after the blank lines
  };
  const Case cases[] = {
      {"a progressive file of 16000x16000 grey and 10000 empty scans",
       [&](const TempFolder& f) { Put(f, "wallpaper.jpg", hugeScanBomb); },
       "brastelon|JPEG picture too large (16000x16000)", Sized(kOldBmp), Sized(kOldSettings)},
      {"a progressive file of 2048x2048 grey and 10000 empty scans",
       [&](const TempFolder& f) { Put(f, "wallpaper.jpg", scanBomb); },
       "brastelon|JPEG picture has more than 100 scans.", Sized(kOldBmp), Sized(kOldSettings)},
      {"a few hundred bytes declaring 23168x23168 grey",
       [](const TempFolder& f) { Put(f, "wallpaper.jpg", WithSize(Seed("greyscale.jpg"), 23168, 23168)); },
       "brastelon|JPEG file too short for a 23168x23168 picture.", Sized(kOldBmp), Sized(kOldSettings)},
      {"a few hundred bytes declaring 13376x13376 colour",
       [](const TempFolder& f) { Put(f, "wallpaper.jpg", WithSize(Seed("baseline.jpg"), 13376, 13376)); },
       "brastelon|JPEG file too short for a 13376x13376 picture.", Sized(kOldBmp), Sized(kOldSettings)},
      {"an arithmetic-coded file declaring 20000x20000 colour",
       [](const TempFolder& f) { Put(f, "wallpaper.jpg", WithSize(Seed("arithmetic.jpg"), 20000, 20000)); },
       "brastelon|JPEG picture too large (20000x20000)", Sized(kOldBmp), Sized(kOldSettings)},
      {"wallpaper.jpg a link to /dev/zero",
       [](const TempFolder& f) { std::filesystem::create_symlink("/dev/zero", f / "wallpaper.jpg"); },
       "brastelon|Cannot open file <F>wallpaper.jpg. (not a regular file)", Sized(kOldBmp), Sized(kOldSettings)},
      {"wallpaper.jpg a pipe", [](const TempFolder& f) { ::mkfifo((f / "wallpaper.jpg").c_str(), 0644); },
       "brastelon|Cannot open file <F>wallpaper.jpg. (not a regular file)", Sized(kOldBmp), Sized(kOldSettings)},
      {"Config.ini a link to /dev/zero",
       [&](const TempFolder& f) {
         Put(f, "wallpaper.jpg", good);
         std::filesystem::remove(f / "Config.ini");
         std::filesystem::create_symlink("/dev/zero", f / "Config.ini");
       },
       "started; Brastelon|Unable to write to <F>Config.ini. (it cannot be read: not a regular file)", "",
       "link to /dev/zero"},  // left as it was
      {"Config.ini a pipe",
       [&](const TempFolder& f) {
         Put(f, "wallpaper.jpg", good);
         std::filesystem::remove(f / "Config.ini");
         ::mkfifo((f / "Config.ini").c_str(), 0644);
       },
       "started; Brastelon|Unable to write to <F>Config.ini. (it cannot be read: not a regular file)", "", "pipe"},
      {"Config.ini a folder",
       [&](const TempFolder& f) {
         Put(f, "wallpaper.jpg", good);
         std::filesystem::remove(f / "Config.ini");
         std::filesystem::create_directory(f / "Config.ini");
       },
       "started; Brastelon|Unable to write to <F>Config.ini. (it cannot be read: Is a directory)", "", "folder"},
      {"Config.ini of 200 MB of bare line ends before its settings",
       [&](const TempFolder& f) {
         Put(f, "wallpaper.jpg", good);
         PutBlankLinesThen(f / "Config.ini", 200 << 20, kOldSettings);
       },
       "started", "", "saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildStart child = StartAndCloseInChild(c.prepare);
    ASSERT_FALSE(child.outcome.timedOut) << "still running after " << kGuardSeconds << " s";
    ASSERT_TRUE(child.outcome.finished);
    std::string said = c.said;
    for (std::size_t at; (at = said.find("<F>")) != std::string::npos;) said.replace(at, 3, child.start.folder);
    EXPECT_EQ(child.start.said, said);
    EXPECT_LT(child.outcome.peakResidentKb, kFewHundredMb) << "peak resident memory in KiB";
    EXPECT_EQ(child.start.names, (std::vector<std::string>{"Config.ini", "wallpaper.bmp", "wallpaper.jpg"}))
        << "nothing else in the folder";
    if (!c.bmp.empty()) {
      EXPECT_EQ(child.start.bmp, c.bmp);
    }
    if (c.settings == "saved") {
      const std::string saved = "[options]\r\nresolution=1\r\nv_right=500" + savedTail;
      EXPECT_EQ(child.start.settings,
                std::to_string((200 << 20) + saved.size()) + ":" + std::string(200 - saved.size(), '\n') + saved);
    } else {
      EXPECT_EQ(child.start.settings, c.settings);
    }
  }
}

// A colour photograph-like picture, written as it is made: gradients with a fine texture.
void WriteLargePhoto(const std::string& path, unsigned width, unsigned height) {
  uint32_t noise = 1;
  ASSERT_TRUE(testing::WriteJpegFile(path, width, height, {.quality = 80}, [&](unsigned y, unsigned char* row) {
    for (unsigned x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const unsigned grain = (noise >> 28) & 7;
      row[3 * x] = static_cast<unsigned char>(x / 80 + grain);
      row[3 * x + 1] = static_cast<unsigned char>(y / 80 + grain);
      row[3 * x + 2] = static_cast<unsigned char>((x + y) / 160);
    }
  }));
}

TEST(HostileFiles, AValidBaselinePhotographOf20000x20000ConvertsAndTheGameStarts) {
  constexpr unsigned kSide = 20000;
  TempFolder made;
  WriteLargePhoto(made / "wallpaper.jpg", kSide, kSide);
  const uint64_t bmpSize = 54 + uint64_t{kSide} * 3 * kSide;
  const ChildOutcome outcome = RunInChild(
      [&] {
        GameOptions options;
        options.wallpaper = false;
        options.prepare = [&](const TempFolder& f) { std::filesystem::rename(made / "wallpaper.jpg", f / "wallpaper.jpg"); };
        Game g(std::move(options));
        if (!g.Started) return g.Dialogs.empty() ? std::string("failed without a word") : g.Dialogs.front();
        std::string said = "started";
        const std::string bmp = g.Folder / "wallpaper.bmp";
        said += ", wallpaper.bmp of " + std::to_string(std::filesystem::file_size(bmp)) + " bytes";
        const Picture& shown = g.Form->DXImageList1.Items.Find("game_fon").Picture;
        said += ", background " + std::to_string(shown.Width) + "x" + std::to_string(shown.Height);
        // The background's corners are the picture's: the BMP's last rows, blue first.
        std::ifstream in(bmp, std::ios::binary);
        for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{799u, 599u}}) {
          unsigned char bgr[3] = {};
          in.seekg(std::streamoff(54 + (uint64_t{kSide} - 1 - y) * kSide * 3 + uint64_t{x} * 3));
          in.read(reinterpret_cast<char*>(bgr), 3);
          const uint8_t* rgb = &shown.Rgb[(std::size_t(y) * std::size_t(shown.Width) + x) * 3];
          if (rgb[0] != bgr[2] || rgb[1] != bgr[1] || rgb[2] != bgr[0]) said += ", other pixels";
        }
        g.Form->Close();
        for (const std::string& dialog : g.Dialogs) said += "; " + dialog;
        return said;
      },
      kGuardSeconds);
  ASSERT_FALSE(outcome.timedOut) << "still running after " << kGuardSeconds << " s";
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.said, "started, wallpaper.bmp of " + std::to_string(bmpSize) + " bytes, background 800x600");
  EXPECT_LT(outcome.peakResidentKb, kFewHundredMb) << "peak resident memory in KiB";
}

TEST(HostileFiles, RunningOutOfMemoryIsSaidSoAndKeepsTheOldWallpaper) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer ends the program where memory runs out";
  TempFolder folder;
  // On a 256-colour screen the decoder holds the whole 6000x6000 picture for its colour reduction.
  testing::WriteJpeg(folder / "wallpaper.jpg", 6000, 6000, [](int x, int y) { return testing::Rgb{uint8_t(x), uint8_t(y), 9}; });
  WriteFile(folder / "wallpaper.bmp", kOldBmp);
  const ChildOutcome outcome = RunInChild(
      [&] {
        // Room for 48 MB more than the process takes already.
        std::ifstream statm("/proc/self/statm");
        unsigned long pages = 0;
        statm >> pages;
        const rlim_t limit = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (48u << 20);
        const rlimit room{limit, limit};
        ::setrlimit(RLIMIT_AS, &room);
        try {
          ConvertJpegToBmp(folder / "wallpaper.jpg", folder / "wallpaper.bmp", true);
        } catch (const PlatformError& e) {
          return std::string(e.what());
        }
        return std::string("converted");
      },
      kGuardSeconds);
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.said, "Out of memory");
  EXPECT_EQ(ReadFile(folder / "wallpaper.bmp"), kOldBmp);
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"wallpaper.bmp", "wallpaper.jpg"}));
}

}  // namespace
}  // namespace brastelon
