// The settings file and the wallpaper in folders that more than one person uses: a save keeps
// the file its owner's, a link is followed only when the player or the folder's owner made it,
// temporary files that killed saves left behind go at the next start, and a rewrite in place
// that is killed never leaves the settings empty. Several players need several users, which only
// root can be; these tests are skipped elsewhere.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/errors.h"
#include "platform/system/application.h"
#include "platform/files/files.h"
#include "settings/IniFile.h"
#include "settings/Wallpaper.h"
#include "support/child.h"
#include "support/game.h"

namespace brastelon {
namespace {

using testing::CanSwitchUsers;
using testing::ChildUser;
using testing::Game;
using testing::GameOptions;
using testing::ReadFile;
using testing::RunInChild;
using testing::TempFolder;
using testing::WriteFile;

// Two players who share a group, someone else, and the owner of a shared folder.
constexpr gid_t kPlayers = 50000;
const ChildUser kAnn{50001, kPlayers, {kPlayers}};
const ChildUser kBob{50002, kPlayers, {kPlayers}};
const ChildUser kEve{50003, 50003, {}};
const ChildUser kKeeper{50004, 50004, {}};

constexpr unsigned kGuardSeconds = 120;

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  bool operator==(const Owner&) const = default;
};

Owner OwnerOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {0, 0, 0};
  return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

void PrintTo(const Owner& o, std::ostream* os) { *os << o.uid << ":" << o.gid << " " << std::oct << o.mode; }

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void Give(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path;
  if (!std::filesystem::is_symlink(path)) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
}

// What a save of the settings by `user` said ("" when it saved).
std::string SaveAs(const ChildUser& user, const std::string& path, int resolution) {
  return RunInChild(
             [&] {
               TIniFile ini(path);
               ini.WriteInteger("options", "resolution", resolution);
               try {
                 ini.UpdateFile();
               } catch (const PlatformError& e) {
                 return ErrorDialogText(e.what(), e.Reason());
               }
               return std::string();
             },
             kGuardSeconds, user)
      .said;
}

// What a conversion of the wallpaper by `user` said ("" when it converted).
std::string ConvertAs(const ChildUser& user, const std::string& jpg, const std::string& bmp) {
  return RunInChild(
             [&] {
               try {
                 ConvertJpegToBmp(jpg, bmp, false);
               } catch (const PlatformError& e) {
                 return ErrorDialogText(e.what(), e.Reason());
               }
               return std::string();
             },
             kGuardSeconds, user)
      .said;
}

TEST(SharedFolder, EachPlayersSaveKeepsTheSettingsTheFirstPlayersAndTheWallpaperIsMadeAgain) {
  if (!CanSwitchUsers()) GTEST_SKIP() << "needs root to be two players";
  struct Case {
    const char* name;
    mode_t folderMode;  // the folder belongs to root, group players
  };
  for (const Case c : {Case{"a folder of the players' group", 02775}, Case{"a sticky folder for everyone", 01777}}) {
    SCOPED_TRACE(c.name);
    const bool sticky = (c.folderMode & S_ISVTX) != 0;
    TempFolder outside;
    Give(outside.Path(), 0, 0, 0755);
    const std::string folder = outside / "shared";
    std::filesystem::create_directory(folder);
    Give(folder, 0, kPlayers, c.folderMode);
    const std::string ini = folder + "/Config.ini", jpg = folder + "/wallpaper.jpg", bmp = folder + "/wallpaper.bmp";
    testing::WriteJpeg(jpg, 40, 30, [](int x, int y) { return testing::Rgb{uint8_t(x), uint8_t(y), 7}; });
    Give(jpg, 0, 0, 0644);

    // Ann's game makes both files, hers and the group's to write.
    WriteFile(ini, "[options]\r\nresolution=1\r\n");
    WriteFile(bmp, "BM Ann's");
    for (const std::string& path : {ini, bmp}) Give(path, kAnn.uid, kPlayers, 0664);
    const Owner anns{kAnn.uid, kPlayers, 0664};

    // Then Bob plays, then Ann again, then Bob again: every save is saved, and the settings stay
    // Ann's. The wallpaper is made again by each, never written over another's: in the group's
    // folder it is the last player's, with its group and mode; in a sticky folder it stays Ann's,
    // and Bob is told whose it is.
    int resolution = 0;
    for (const ChildUser& player : {kBob, kAnn, kBob}) {
      const bool bob = player.uid == kBob.uid;
      SCOPED_TRACE(bob ? "Bob" : "Ann");
      const std::string before = ReadFile(bmp);
      EXPECT_EQ(ConvertAs(player, jpg, bmp),
                sticky && bob ? "Cannot create file " + bmp +
                                    ". (the file belongs to user 50001, and the folder keeps each user's files their own)"
                              : "");
      EXPECT_EQ(SaveAs(player, ini, resolution), "");
      EXPECT_EQ(ReadFile(ini), "[options]\r\nresolution=" + std::to_string(resolution) + "\r\n");
      EXPECT_EQ(OwnerOf(ini), anns);
      if (sticky && bob) {
        EXPECT_EQ(ReadFile(bmp), before);
        EXPECT_EQ(OwnerOf(bmp), anns);
      } else {
        EXPECT_EQ(ReadFile(bmp).size(), 54u + 120 * 30);
        EXPECT_EQ(OwnerOf(bmp), (Owner{player.uid, kPlayers, 0664}));
      }
      EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"Config.ini", "wallpaper.bmp", "wallpaper.jpg"}));
      resolution = 1 - resolution;
    }
  }
}

// Bob started first in a folder of the group, with Debian's umask: his wallpaper.bmp and a
// Config.ini of his are his alone to write. Ann may replace both there (group and mode kept);
// in a sticky folder they stay Bob's, and the message says whose they are. Her own read-only
// files she may not replace.
TEST(SharedFolder, AnotherPlayersFileThePlayerMayNotWriteIsReplacedWhereTheFolderLetsHer) {
  if (!CanSwitchUsers()) GTEST_SKIP() << "needs root to be two players";
  struct Case {
    const char* name;
    mode_t folderMode;  // the folder belongs to root, group players
    uid_t filesOwner;
    std::string said;  // what Ann's conversion and save say, <F> for the file
  };
  const std::string kBobs = ". (the file belongs to user 50002, and the folder keeps each user's files their own)";
  const Case cases[] = {
      {"Bob's files in the group's folder", 02775, kBob.uid, ""},
      {"Bob's files in a sticky folder", 03777, kBob.uid, kBobs},
      {"Ann's own read-only files", 02775, kAnn.uid, ". (Permission denied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder outside;
    Give(outside.Path(), 0, 0, 0755);
    const std::string folder = outside / "shared";
    std::filesystem::create_directory(folder);
    Give(folder, 0, kPlayers, c.folderMode);
    const std::string ini = folder + "/Config.ini", jpg = folder + "/wallpaper.jpg", bmp = folder + "/wallpaper.bmp";
    testing::WriteJpeg(jpg, 40, 30, [](int x, int y) { return testing::Rgb{uint8_t(x), uint8_t(y), 7}; });
    Give(jpg, kAnn.uid, kPlayers, 0644);
    const std::string oldSettings = "[options]\r\nresolution=1\r\n", oldBmp = "BM Bob's";
    WriteFile(ini, oldSettings);
    WriteFile(bmp, oldBmp);
    const mode_t mode = c.filesOwner == kAnn.uid ? 0444 : 0644;
    for (const std::string& path : {ini, bmp}) Give(path, c.filesOwner, kPlayers, mode);

    const std::string converted = ConvertAs(kAnn, jpg, bmp), saved = SaveAs(kAnn, ini, 0);
    if (c.said.empty()) {
      EXPECT_EQ(converted, "");
      EXPECT_EQ(saved, "");
      EXPECT_EQ(ReadFile(bmp).size(), 54u + 120 * 30);
      EXPECT_EQ(ReadFile(ini), "[options]\r\nresolution=0\r\n");
      for (const std::string& path : {ini, bmp}) EXPECT_EQ(OwnerOf(path), (Owner{kAnn.uid, kPlayers, 0644})) << path;
    } else {
      EXPECT_EQ(converted, "Cannot create file " + bmp + c.said);
      EXPECT_EQ(saved, "Unable to write to " + ini + c.said);
      EXPECT_EQ(ReadFile(bmp), oldBmp);
      EXPECT_EQ(ReadFile(ini), oldSettings);
      for (const std::string& path : {ini, bmp}) EXPECT_EQ(OwnerOf(path), (Owner{c.filesOwner, kPlayers, mode})) << path;
    }
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"Config.ini", "wallpaper.bmp", "wallpaper.jpg"}));
  }
}

TEST(SharedFolder, ASaveByRootKeepsTheOwnerGroupAndMode) {
  if (!CanSwitchUsers()) GTEST_SKIP() << "needs root to own files for others";
  TempFolder folder;
  const std::string ini = folder / "Config.ini", bmp = folder / "wallpaper.bmp", jpg = folder / "wallpaper.jpg";
  testing::WriteJpeg(jpg, 40, 30, [](int x, int y) { return testing::Rgb{uint8_t(x), uint8_t(y), 7}; });
  WriteFile(ini, "[options]\r\nresolution=1\r\n");
  WriteFile(bmp, "BM old");
  for (const std::string& path : {ini, bmp}) Give(path, kAnn.uid, kPlayers, 0640);
  TIniFile settings(ini);
  settings.WriteInteger("options", "resolution", 0);
  settings.UpdateFile();
  ConvertJpegToBmp(jpg, bmp, false);
  for (const std::string& path : {ini, bmp}) EXPECT_EQ(OwnerOf(path), (Owner{kAnn.uid, kPlayers, 0640})) << path;
  EXPECT_EQ(ReadFile(ini), "[options]\r\nresolution=0\r\n");
}

TEST(SharedFolder, ALinkIsFollowedOnlyWhenThePlayerOrTheFolderOwnerMadeItAndTheWallpaperNever) {
  if (!CanSwitchUsers()) GTEST_SKIP() << "needs root to make links of other users";
  // Ann's own files elsewhere, which the links name; the folder is the keeper's, open to all (and
  // not sticky: the kernel's own rule for links applies to sticky folders alone).
  TempFolder outside;
  Give(outside.Path(), 0, 0, 0755);
  const std::string home = outside / "ann", folder = outside / "shared";
  std::filesystem::create_directory(home);
  std::filesystem::create_directory(folder);
  Give(home, kAnn.uid, kAnn.gid, 0700);
  Give(folder, kKeeper.uid, kKeeper.gid, 0777);
  const std::string privateSettings = "[options]\r\nresolution=1\r\n", privateBmp = "BM Ann's private picture";

  struct Case {
    const char* file;
    const ChildUser* linkOwner;
    std::string message;  // "" when followed or replaced; <F> for the folder
  };
  // The wallpaper.bmp, made again at every start, replaces the link itself, whoever made it.
  const Case cases[] = {
      {"Config.ini", &kEve, "Unable to write to <F>/Config.ini"},
      {"Config.ini", &kAnn, ""},
      {"Config.ini", &kKeeper, ""},
      {"wallpaper.jpg", &kEve, "Cannot open file <F>/wallpaper.jpg. (Permission denied)"},
      {"wallpaper.jpg", &kAnn, ""},
      {"wallpaper.bmp", &kEve, ""},
      {"wallpaper.bmp", &kKeeper, ""},
      {"wallpaper.bmp", &kAnn, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << " a link of user " << c.linkOwner->uid);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
    const std::string file = c.file;
    const std::string target = home + "/" + file;
    if (file == "wallpaper.jpg") {
      testing::WriteJpeg(target, 40, 30, [](int, int) { return testing::Rgb{1, 2, 3}; });
    } else {
      WriteFile(target, file == "Config.ini" ? privateSettings : privateBmp);
    }
    Give(target, kAnn.uid, kAnn.gid, 0600);
    const std::string link = folder + "/" + file;
    std::filesystem::create_symlink(target, link);
    Give(link, c.linkOwner->uid, c.linkOwner->gid, 0);
    const std::string before = ReadFile(target);

    std::string said;
    if (file == "wallpaper.jpg") {
      said = ConvertAs(kAnn, link, folder + "/wallpaper.bmp");
    } else if (file == "wallpaper.bmp") {
      testing::WriteJpeg(folder + "/wallpaper.jpg", 40, 30, [](int, int) { return testing::Rgb{1, 2, 3}; });
      said = ConvertAs(kAnn, folder + "/wallpaper.jpg", link);
    } else {
      // The settings read through the link when it is followed, and written back through it.
      said = RunInChild(
                 [&] {
                   TIniFile ini(link);
                   std::string read = ini.ReadString("options", "resolution", "none");
                   ini.WriteInteger("options", "resolution", 0);
                   try {
                     ini.UpdateFile();
                   } catch (const PlatformError& e) {
                     return read + " " + e.what();
                   }
                   return read;
                 },
                 kGuardSeconds, kAnn)
                 .said;
    }
    std::string expected = c.message;
    if (const auto at = expected.find("<F>"); at != std::string::npos) expected.replace(at, 3, folder);
    if (file == "Config.ini") expected = c.message.empty() ? "1" : "none " + expected;
    EXPECT_EQ(said, expected);
    if (file == "wallpaper.bmp") {
      EXPECT_FALSE(std::filesystem::is_symlink(link)) << "the link is replaced";
      EXPECT_EQ(ReadFile(link).size(), 54u + 120 * 30);
    } else {
      EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays a link";
    }
    EXPECT_EQ(OwnerOf(target), (Owner{kAnn.uid, kAnn.gid, 0600})) << "the file it names stays Ann's";
    if (!c.message.empty() || file != "Config.ini") {
      EXPECT_EQ(ReadFile(target), before) << "the file it names is untouched";
    } else {
      EXPECT_NE(ReadFile(target), before) << "the file it names is saved";
    }
  }
}

// --- temporary files ------------------------------------------------------------------------

TEST(LeftoverFiles, TemporaryFilesThatNoWriterHoldsGoAtTheNextStart) {
  struct Case {
    const char* name;
    bool locked;   // held by a live writer
    bool removed;  // gone after the start
  };
  const Case cases[] = {
      {".wallpaper.bmp.0123456789abcdef.tmp", false, true},
      {".Config.ini.89abcdef01234567.tmp", false, true},
      {".Config.ini.4242-0.tmp", false, true},  // the name of an older version's file
      {".Config.ini.fedcba9876543210.tmp", true, false},
      {".wallpaper.jpg.0123456789abcdef.tmp", false, false},  // none of the game's
      {"Config.ini.0123456789abcdef.tmp", false, false},
  };
  std::vector<int> locks;
  GameOptions options;
  options.prepare = [&](const TempFolder& folder) {
    for (const Case& c : cases) {
      WriteFile(folder / c.name, "half a file");
      if (c.locked) {
        const int fd = ::open((folder / c.name).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        locks.push_back(fd);
      }
    }
  };
  Game g(std::move(options));
  ASSERT_TRUE(g.Started);
  for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(g.Folder / c.name), !c.removed) << c.name;
  for (int fd : locks) ::close(fd);
}

TEST(LeftoverFiles, AConversionKilledHalfWayLeavesNothingAfterTheNextStart) {
  TempFolder folder;
  testing::WriteJpeg(folder / "wallpaper.jpg", 3000, 3000, [](int x, int y) { return testing::Rgb{uint8_t(x), uint8_t(y), 9}; });
  const auto temporaries = [&] {
    int n = 0;
    for (const std::string& name : FolderNames(folder.Path())) n += name.rfind(".wallpaper.bmp.", 0) == 0;
    return n;
  };
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    try {
      for (;;) ConvertJpegToBmp(folder / "wallpaper.jpg", folder / "wallpaper.bmp", false);
    } catch (...) {
    }
    ::_exit(1);
  }
  for (int i = 0; i < 20000 && temporaries() == 0; ++i) ::usleep(500);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_EQ(temporaries(), 1) << "the killed conversion's file";
  // What a start does first: its lock died with it, so the file goes.
  RemoveLeftoverTemporaries(folder / "wallpaper.bmp");
  EXPECT_EQ(temporaries(), 0);
}

// --- a rewrite in place ---------------------------------------------------------------------

// Whether `bytes` are `content` followed by nothing but blank lines: to the settings, `content`.
bool IsWhole(const std::string& bytes, const std::string& content) {
  return bytes.compare(0, content.size(), content) == 0 &&
         bytes.find_first_not_of('\n', content.size()) == std::string::npos && bytes.size() >= content.size();
}

TEST(InPlaceSave, StoppedAtAnyStepItLeavesTheOldOrTheNewSettingsWholeNeverAnEmptyOrMixedFile) {
  struct Case {
    const char* name;
    bool staging;  // a temporary file beside it takes the new content first
  };
  const Case cases[] = {{"a folder that takes no new file", false}, {"another player's file in the group's folder", true}};
  const std::string longValue(1500, 'a'), shortValue(20, 'b');
  const auto settings = [](const std::string& payload) {
    return "[options]\r\nresolution=1\r\npayload=" + payload + "\r\n[sound]\r\nvolume=3\r\n";
  };
  for (const Case& c : cases) {
    if (c.staging && !CanSwitchUsers()) continue;  // needs two players
    for (const bool growing : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.name << (growing ? ", growing" : ", shrinking"));
      TempFolder outside;
      const std::string folder = outside / "game", path = folder + "/Config.ini";
      std::filesystem::create_directory(folder);
      const std::string before = settings(growing ? shortValue : longValue), after = settings(growing ? longValue : shortValue);
      std::optional<ChildUser> player;
      Owner owner{0, 0, 0};
      if (CanSwitchUsers()) {
        Give(outside.Path(), 0, 0, 0755);
        if (c.staging) {
          player = kBob;
          Give(folder, 0, kPlayers, 02775);
          owner = {kAnn.uid, kPlayers, 0664};
        } else {
          player = ChildUser{testing::kNobody, testing::kNobody, {}};
          Give(folder, 0, 0, 0755);
          owner = {testing::kNobody, testing::kNobody, 0644};
        }
      }
      const auto put = [&] {
        WriteFile(path, before);
        if (player) Give(path, owner.uid, owner.gid, owner.mode);
        if (!player) ::chmod(folder.c_str(), 0555);
      };
      const testing::StoppedSaves stopped = testing::StopAtEveryStep(
          put,
          [&] {
            TIniFile saver(path);
            saver.WriteString("options", "payload", growing ? longValue : shortValue);
            saver.UpdateFile();
          },
          [&](unsigned step, bool finished) {
            const std::string now = ReadFile(path);
            EXPECT_TRUE(IsWhole(now, before) || IsWhole(now, after))
                << "stopped after step " << step << ": " << ::testing::PrintToString(now);
            if (finished) {
              EXPECT_EQ(now, after);
            }
            if (player) {
              EXPECT_EQ(OwnerOf(path), owner);
            }
            if (!player) ::chmod(folder.c_str(), 0755);
            RemoveLeftoverTemporaries(path);  // what the next start does first
            EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"Config.ini"}) << "stopped after step " << step;
            return !::testing::Test::HasFailure();
          },
          player);
      EXPECT_EQ(stopped.failure, "");
      EXPECT_GE(stopped.steps, 2u) << "the write and its flush at least";
    }
  }
}

}  // namespace
}  // namespace brastelon
