// Where the game keeps its settings, the wallpaper it shows and the wallpaper's conversion: an
// installed copy (the sample wallpaper in its data folder at ../share/brastelon from the
// program's folder) in the player's folders, any other copy beside the program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <pwd.h>

#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/components/bmp.h"
#include "settings/GameFiles.h"
#include "settings/Wallpaper.h"
#include "support/child.h"
#include "support/files.h"
#include "support/game.h"

namespace brastelon {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteFile;
using testing::WriteJpeg;

constexpr const char* kDataFromProgram = "../share/brastelon";

void Picture(const std::string& path, int width, int height) {
  WriteJpeg(path, width, height, [](int x, int y) { return testing::Rgb{uint8_t(x * 8), uint8_t(y * 8), 90}; });
}

// A machine in a folder: the program in usr/games/, its data folder usr/share/brastelon/ (with
// the sample wallpaper when installed), the player's home/, and two folders that XDG
// variables may name.
struct Machine {
  enum Lay { kInstalled, kNotInstalled, kAsItIs };
  explicit Machine(const TempFolder& root, Lay lay = kInstalled)
      : Program(root / "usr/games/"), Data(root / "usr/share/brastelon/"), Home(root / "home/"),
        Config(root / "xdg-config/"), Cache(root / "xdg-cache/") {
    if (lay == kAsItIs) return;
    for (const std::string& folder : {Program, Data, Home, Config, Cache}) fs::create_directories(folder);
    if (lay == kInstalled) Picture(Data + "wallpaper.jpg", 40, 30);
  }
  std::string Program, Data, Home, Config, Cache;

  GameFiles Decide(const FileEnvironment& environment) const {
    return DecideGameFiles(Program, kDataFromProgram, environment);
  }
  // "P/", "D/", "H/", "XC/" and "XK/" at the start of `path` stand for the folders above;
  // "XC" and "XK" alone for the last two without their trailing separator.
  std::string Expand(const std::string& path) const {
    if (path == "XC" || path == "XK") return (path == "XC" ? Config : Cache).substr(0, Config.size() - 1);
    for (const auto& [mark, folder] : std::initializer_list<std::pair<std::string, std::string>>{
             {"P/", Program}, {"D/", Data}, {"H/", Home}, {"XC/", Config}, {"XK/", Cache}})
      if (path.rfind(mark, 0) == 0) return folder + path.substr(mark.size());
    return path;
  }
};

// The names in a folder, links not followed.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The first pixel of the sample picture as the game shows it through wallpaper.bmp.
std::string SampleFirstPixel(const Machine& m) {
  TempFolder scratch;
  ConvertJpegToBmp(m.Data + "wallpaper.jpg", scratch / "wallpaper.bmp", false);
  const auto picture = LoadBmpFile(scratch / "wallpaper.bmp");
  return std::to_string(picture.Rgb[0]) + "," + std::to_string(picture.Rgb[1]) + "," + std::to_string(picture.Rgb[2]);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// --- the choice ---------------------------------------------------------------------

TEST(GameFiles, InstalledOrNotXdgSetOrNotPlayersPictureOrNot) {
  struct Case {
    const char* what;
    bool installed;
    const char* xdgConfig;  // nullptr: unset; "XC/" and "XK/": the absolute folders
    const char* xdgCache;
    const char* own;        // what lies at the player's wallpaper.jpg: "", "picture", "text",
                            // "folder", "broken link"; "elsewhere": a picture under H/.config
                            // while XDG_CONFIG_HOME names another folder
    const char* settings;
    const char* wallpaper;
    const char* converted;
  };
  const Case cases[] = {
      {"not installed: beside the program, XDG and the player's picture aside", false, "XC/", "XK/", "picture",
       "P/Config.ini", "P/wallpaper.jpg", "P/wallpaper.bmp"},
      {"not installed, the data folder without its sample", false, nullptr, nullptr, "",
       "P/Config.ini", "P/wallpaper.jpg", "P/wallpaper.bmp"},
      {"installed, XDG unset, no picture of the player's", true, nullptr, nullptr, "",
       "H/.config/brastelon/Config.ini", "D/wallpaper.jpg", "H/.cache/brastelon/wallpaper.bmp"},
      {"installed, XDG set", true, "XC/", "XK/", "",
       "XC/brastelon/Config.ini", "D/wallpaper.jpg", "XK/brastelon/wallpaper.bmp"},
      {"installed, XDG set without the trailing separator", true, "XC", "XK", "",
       "XC/brastelon/Config.ini", "D/wallpaper.jpg", "XK/brastelon/wallpaper.bmp"},
      {"installed, XDG empty", true, "", "", "",
       "H/.config/brastelon/Config.ini", "D/wallpaper.jpg", "H/.cache/brastelon/wallpaper.bmp"},
      {"installed, XDG relative: ignored", true, "xdg-config", "./xdg-cache", "",
       "H/.config/brastelon/Config.ini", "D/wallpaper.jpg", "H/.cache/brastelon/wallpaper.bmp"},
      {"installed, the player's picture", true, nullptr, nullptr, "picture",
       "H/.config/brastelon/Config.ini", "H/.config/brastelon/wallpaper.jpg", "H/.cache/brastelon/wallpaper.bmp"},
      {"installed, the player's picture in the XDG folder", true, "XC/", nullptr, "picture",
       "XC/brastelon/Config.ini", "XC/brastelon/wallpaper.jpg", "H/.cache/brastelon/wallpaper.bmp"},
      {"installed, a damaged picture of the player's is still theirs", true, nullptr, nullptr, "text",
       "H/.config/brastelon/Config.ini", "H/.config/brastelon/wallpaper.jpg", "H/.cache/brastelon/wallpaper.bmp"},
      {"installed, a folder by the picture's name is still theirs", true, nullptr, nullptr, "folder",
       "H/.config/brastelon/Config.ini", "H/.config/brastelon/wallpaper.jpg", "H/.cache/brastelon/wallpaper.bmp"},
      {"installed, a broken link by the picture's name is still theirs", true, nullptr, nullptr, "broken link",
       "H/.config/brastelon/Config.ini", "H/.config/brastelon/wallpaper.jpg", "H/.cache/brastelon/wallpaper.bmp"},
      {"installed, a picture under ~/.config while XDG names another folder", true, "XC/", nullptr, "elsewhere",
       "XC/brastelon/Config.ini", "D/wallpaper.jpg", "H/.cache/brastelon/wallpaper.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    const Machine m(root, c.installed ? Machine::kInstalled : Machine::kNotInstalled);
    FileEnvironment environment;
    environment.Home = m.Home.substr(0, m.Home.size() - 1);  // as $HOME has it, without the separator
    auto value = [&](const char* v) { return v ? std::optional<std::string>(m.Expand(v)) : std::nullopt; };
    environment.XdgConfigHome = value(c.xdgConfig);
    environment.XdgCacheHome = value(c.xdgCache);

    const std::string own = std::string(c.own);
    const std::string players = (c.xdgConfig && c.xdgConfig[0] == 'X' ? m.Config : m.Home + ".config/") + "brastelon/";
    if (!own.empty()) fs::create_directories(own == "elsewhere" ? m.Home + ".config/brastelon/" : players);
    if (own == "picture") Picture(players + "wallpaper.jpg", 20, 10);
    if (own == "text") WriteFile(players + "wallpaper.jpg", "not a picture\n");
    if (own == "folder") fs::create_directory(players + "wallpaper.jpg");
    if (own == "broken link") fs::create_symlink(players + "gone.jpg", players + "wallpaper.jpg");
    if (own == "elsewhere") Picture(m.Home + ".config/brastelon/wallpaper.jpg", 20, 10);

    const GameFiles files = m.Decide(environment);
    EXPECT_EQ(files.Settings, m.Expand(c.settings));
    EXPECT_EQ(files.Wallpaper, m.Expand(c.wallpaper));
    EXPECT_EQ(files.Converted, m.Expand(c.converted));
    if (c.installed) {
      EXPECT_EQ(files.OwnWallpaper, FolderOf(files.Settings) + "wallpaper.jpg");
      EXPECT_EQ(files.Folders, (std::vector<std::string>{FolderOf(files.Settings), FolderOf(files.Converted)}));
    } else {
      EXPECT_EQ(files.OwnWallpaper, files.Wallpaper);
      EXPECT_TRUE(files.Folders.empty());
    }
  }
}

TEST(GameFiles, TheDataFolderIsNamedAsItReallyLies) {
  // The program reached through a link to its folder: the data folder is found from where the
  // program really lies, and named without the "..".
  TempFolder root;
  const Machine m(root);
  fs::create_directory_symlink(m.Program, root / "games-link");
  FileEnvironment environment;
  environment.Home = m.Home;
  EXPECT_EQ(DecideGameFiles(root / "games-link/", kDataFromProgram, environment).Wallpaper, m.Data + "wallpaper.jpg");
  EXPECT_EQ(DecideGameFiles(m.Program, "../share/brastelon/", environment).Wallpaper, m.Data + "wallpaper.jpg");
  // A sample that is a folder is no sample: the copy is not installed.
  TempFolder other;
  const Machine n(other, Machine::kNotInstalled);
  fs::create_directory(n.Data + "wallpaper.jpg");
  EXPECT_EQ(DecideGameFiles(n.Program, kDataFromProgram, environment).Wallpaper, n.Program + "wallpaper.jpg");
}

// --- the process's variables ---------------------------------------------------------

class ProcessVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
  }
  void TearDown() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  static void Set(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ProcessVariables, HomeFromTheVariableWhenAbsoluteElseFromTheAccount) {
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  const std::string accountHome = account->pw_dir;
  struct Case {
    const char* home;
    const char* config;
    const char* cache;
    std::string wantHome;
  };
  const Case cases[] = {
      {"/somewhere/player", nullptr, nullptr, "/somewhere/player"},
      {"relative/player", "", "cache", accountHome},
      {"", "/c", "/k", accountHome},
      {nullptr, "/c", nullptr, accountHome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.home ? c.home : "(unset)");
    Set("HOME", c.home);
    Set("XDG_CONFIG_HOME", c.config);
    Set("XDG_CACHE_HOME", c.cache);
    const FileEnvironment e = FileEnvironment::OfProcess();
    EXPECT_EQ(e.Home, c.wantHome);
    EXPECT_EQ(e.XdgConfigHome, c.config ? std::optional<std::string>(c.config) : std::nullopt);
    EXPECT_EQ(e.XdgCacheHome, c.cache ? std::optional<std::string>(c.cache) : std::nullopt);
  }
}

// --- the folders ---------------------------------------------------------------------

TEST(GameFolders, MissingOnesAreMadeForThePlayerAloneOthersLeftAsTheyAre) {
  TempFolder root;
  const Machine m(root);
  fs::create_directory(m.Home + ".cache");
  chmod((m.Home + ".cache").c_str(), 0755);
  FileEnvironment environment;
  environment.Home = m.Home;
  GameFiles files = m.Decide(environment);
  MakeGameFolders(files);
  auto mode = [](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? int(st.st_mode & 07777) : -1;
  };
  EXPECT_EQ(mode(m.Home + ".config"), 0700);
  EXPECT_EQ(mode(m.Home + ".config/brastelon"), 0700);
  EXPECT_EQ(mode(m.Home + ".cache"), 0755);
  EXPECT_EQ(mode(m.Home + ".cache/brastelon"), 0700);
  MakeGameFolders(files);  // a second start finds them made
  EXPECT_EQ(mode(m.Home + ".config/brastelon"), 0700);
  // A copy beside its program makes nothing.
  TempFolder plain;
  GameFiles beside = GameFiles::BesideProgram(plain.Path());
  MakeGameFolders(beside);
  EXPECT_TRUE(Listing(plain.Path()).empty());
}

// --- the installed game, started, saved and started again ----------------------------------

// The form started with the files an installed copy decides on at start, as the program does.
testing::GameOptions Installed(const std::string& config = "") {
  testing::GameOptions options;
  options.wallpaper = false;
  options.files = [config](const TempFolder& root) {
    const Machine m(root);
    if (!config.empty()) {
      fs::create_directories(m.Home + ".config/brastelon");
      WriteFile(m.Home + ".config/brastelon/Config.ini", config);
    }
    FileEnvironment environment;
    environment.Home = m.Home;
    GameFiles files = m.Decide(environment);
    MakeGameFolders(files);
    return files;
  };
  return options;
}

int BmpWidth(const std::string& path) {
  const std::string bytes = testing::ReadFile(path);
  return bytes.size() > 22 ? int(uint8_t(bytes[18])) | int(uint8_t(bytes[19])) << 8 : -1;
}

TEST(InstalledGame, KeepsThePlayersFilesInThePlayersFoldersAndNothingBesideTheProgram) {
  testing::Game g(Installed("[options]\r\nresolution=1\r\nv_right=500\r\n"));
  ASSERT_TRUE(g.Started) << (g.Dialogs.empty() ? "" : g.Dialogs[0]);
  const Machine m(g.Folder, Machine::kAsItIs);
  EXPECT_EQ(g.W(), 800);  // the player's settings were read
  EXPECT_EQ(g.S().VolumeBar.Right, 500);
  EXPECT_EQ(BmpWidth(m.Home + ".cache/brastelon/wallpaper.bmp"), 40);  // the sample, converted
  g.Form->Close();
  EXPECT_TRUE(g.Dialogs.empty()) << g.Dialogs[0];
  EXPECT_NE(testing::ReadFile(m.Home + ".config/brastelon/Config.ini").find("v_right=500\r\n"), std::string::npos);
  EXPECT_TRUE(Listing(m.Program).empty());
  EXPECT_EQ(Listing(m.Data), (std::vector<std::string>{"wallpaper.jpg"}));
}

TEST(InstalledGame, ShowsThePlayersOwnPictureInsteadOfTheSample) {
  testing::GameOptions options = Installed();
  auto decide = options.files;
  options.files = [decide](const TempFolder& root) {
    const Machine m(root);
    fs::create_directories(m.Home + ".config/brastelon");
    Picture(m.Home + ".config/brastelon/wallpaper.jpg", 24, 16);
    return decide(root);
  };
  testing::Game g(std::move(options));
  ASSERT_TRUE(g.Started) << (g.Dialogs.empty() ? "" : g.Dialogs[0]);
  EXPECT_EQ(BmpWidth(g.Folder / "home/.cache/brastelon/wallpaper.bmp"), 24);
}

// A message as the tests write it, "H/" standing for the home folder: each "H/" of the text
// replaced once (the home's own path, a temporary folder's random name, may hold "H/" too).
std::string InHome(std::string text, const std::string& home) {
  for (std::size_t at = 0; (at = text.find("H/", at)) != std::string::npos; at += home.size()) text.replace(at, 2, home);
  return text;
}

TEST(InstalledGame, MessagesNameThePlayersFiles) {
  // What the player's folders hold, and the dialog it brings: at start, or on saving.
  struct Case {
    const char* what;
    const char* folder;   // made under the home folder
    const char* file;     // a file made under the home folder, holding some text
    bool startFails;
    const char* message;  // "H/" is the home folder
  };
  const Case cases[] = {
      {"a folder by the name of the player's picture", ".config/brastelon/wallpaper.jpg", nullptr, true,
       "brastelon|Cannot open file H/.config/brastelon/wallpaper.jpg. (Is a directory)"},
      {"a damaged picture of the player's", ".config/brastelon", ".config/brastelon/wallpaper.jpg", true,
       "brastelon|JPEG error #53."},
      {"no cache folder can be made: shown without the file, nothing said", nullptr, ".cache", false, ""},
      {"no settings folder can be made", nullptr, ".config", false,
       "Brastelon|Unable to write to H/.config/brastelon/Config.ini. (the folder H/.config/brastelon/ cannot be made: "
       "Not a directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::GameOptions options = Installed();
    auto decide = options.files;
    options.files = [decide, c](const TempFolder& root) {
      if (c.folder) fs::create_directories(root / "home/" + c.folder);
      if (c.file) {
        fs::create_directories(root / "home/");
        WriteFile(root / "home/" + c.file, "This is not a picture.\n");
      }
      return decide(root);
    };
    testing::Game g(std::move(options));
    EXPECT_EQ(g.Started, !c.startFails);
    if (g.Started) g.Form->Close();
    const std::string message = InHome(c.message, g.Folder / "home/");
    ASSERT_EQ(g.Dialogs.size(), message.empty() ? 0u : 1u);
    if (!message.empty()) {
      EXPECT_EQ(g.Dialogs[0], message);
    }
  }
}

// --- folders that are not the player's alone, a home that cannot be written or is unknown ------

// The background as shown, as "WxH r,g,b" of its first pixel; "none" without one.
std::string Background(testing::Game& g) {
  const auto& picture = g.Form->DXImageList1.Items.Find("game_fon").Picture;
  if (picture.Empty()) return "none";
  return std::to_string(picture.Width) + "x" + std::to_string(picture.Height) + " " + std::to_string(picture.Rgb[0]) +
         "," + std::to_string(picture.Rgb[1]) + "," + std::to_string(picture.Rgb[2]);
}

// An installed copy whose folders someone else made, open to all, with links to the player's own
// files in them: the game starts with the sample picture, touches nothing there and says why,
// naming the folder (the cache at start, the settings at the close).
TEST(InstalledGame, FoldersNotThePlayersAloneAreNotUsedAndSaySo) {
  if (!testing::CanSwitchUsers()) GTEST_SKIP() << "needs root to make folders of another user";
  constexpr uid_t kOther = 65533;
  struct Case {
    const char* what;
    uid_t owner;  // of both folders; 0 the player (root here)
    gid_t group;  // 0 the player's
    mode_t mode;
    const char* reason;  // with F for the folder
  };
  const Case cases[] = {
      {"another user's folders, open to all", kOther, kOther, 0777, "the folder F belongs to user 65533"},
      {"another user's sticky folders", kOther, kOther, 01777, "the folder F belongs to user 65533"},
      {"the player's folders, open to all", 0, 0, 0777, "other users may write in the folder F"},
      {"the player's folders, open to another group", 0, 12345, 0770, "other users may write in the folder F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string mine = "the player's own file";
    testing::GameOptions options;
    options.wallpaper = false;
    std::string cacheFolder, configFolder, privateFile;
    options.files = [&](const TempFolder& root) {
      const Machine m(root);
      privateFile = m.Home + "private";
      WriteFile(privateFile, mine);
      cacheFolder = m.Home + ".cache/brastelon/";
      configFolder = m.Home + ".config/brastelon/";
      for (const std::string& folder : {cacheFolder, configFolder}) {
        fs::create_directories(folder);
        EXPECT_EQ(::chown(folder.c_str(), c.owner, c.group), 0);
        EXPECT_EQ(::chmod(folder.c_str(), c.mode), 0);
      }
      fs::create_symlink(privateFile, cacheFolder + "wallpaper.bmp");
      fs::create_symlink(privateFile, configFolder + "Config.ini");
      Picture(configFolder + "wallpaper.jpg", 24, 16);  // not shown: the folder is not the player's
      for (const std::string& link : {cacheFolder + "wallpaper.bmp", configFolder + "Config.ini"}) {
        EXPECT_EQ(::lchown(link.c_str(), c.owner, c.group), 0);
      }
      FileEnvironment environment;
      environment.Home = m.Home;
      GameFiles files = m.Decide(environment);
      MakeGameFolders(files);
      return files;
    };
    testing::Game g(std::move(options));
    ASSERT_TRUE(g.Started) << (g.Dialogs.empty() ? "" : g.Dialogs[0]);
    EXPECT_EQ(Background(g).substr(0, 5), "40x30") << "the sample picture, shown without a file";
    g.Form->Close();
    EXPECT_FALSE(g.Form->EndedWell());
    std::string cacheReason = c.reason, configReason = c.reason;
    cacheReason.replace(cacheReason.find('F'), 1, cacheFolder);
    configReason.replace(configReason.find('F'), 1, configFolder);
    EXPECT_EQ(g.Dialogs, (std::vector<std::string>{
                             "brastelon|Cannot create file " + cacheFolder + "wallpaper.bmp. (" + cacheReason + ")",
                             "Brastelon|Unable to write to " + configFolder + "Config.ini. (" + configReason + ")"}));
    EXPECT_EQ(testing::ReadFile(privateFile), mine);
    EXPECT_EQ(Names(cacheFolder), std::vector<std::string>{"wallpaper.bmp"});
    EXPECT_TRUE(fs::is_symlink(cacheFolder + "wallpaper.bmp"));
    EXPECT_EQ(Names(configFolder), (std::vector<std::string>{"Config.ini", "wallpaper.jpg"}));
  }
}

// A home the player may not write (here its owner's, the player another user) and a home that is
// unknown (no HOME, no account): the game starts and shows its picture, the same as through the
// file, writes nothing, and says at the close why the settings could not be saved.
TEST(InstalledGame, AReadOnlyOrUnknownHomeStartsAndSaysAtTheCloseWhy) {
  if (!testing::CanSwitchUsers()) GTEST_SKIP() << "needs root to be a player without a home of their own";
  struct Case {
    const char* what;
    bool homeKnown;
    std::string said;  // at the close, with H for the home folder
  };
  const Case cases[] = {
      {"a read-only home", true,
       "Brastelon|Unable to write to H/.config/brastelon/Config.ini. (the folder H/.config/brastelon/ cannot be made: "
       "Permission denied)"},
      {"no HOME and no account", false,
       "Brastelon|Unable to write to ~/.config/brastelon/Config.ini. (the home folder is unknown: HOME is not set and "
       "the account names none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    ::chmod(root.Path().c_str(), 0755);
    const Machine m(root);
    const testing::ChildUser player{65533, 65533, {}};  // a user without an account
    const auto outcome = testing::RunInChild(
        [&] {
          if (!c.homeKnown) ::unsetenv("HOME");
          testing::GameOptions options;
          options.wallpaper = false;
          options.files = [&](const TempFolder&) {
            FileEnvironment environment = FileEnvironment::OfProcess();
            // Each emptied on its own: copying an empty optional<string> makes GCC 12 at -O3 see
            // its string read uninitialised (-Wmaybe-uninitialized, GCC bug 80635).
            environment.XdgConfigHome.reset();
            environment.XdgCacheHome.reset();
            if (c.homeKnown) environment.Home = m.Home;
            GameFiles files = m.Decide(environment);
            MakeGameFolders(files);
            return files;
          };
          testing::Game g(std::move(options));
          std::string said = g.Started ? "started " + Background(g) : "not started";
          g.Form->Close();
          for (const std::string& dialog : g.Dialogs) said += "; " + dialog;
          return said;
        },
        120, player);
    const std::string said = InHome(c.said, m.Home);
    ASSERT_TRUE(outcome.finished) << outcome.said;
    EXPECT_EQ(outcome.said, "started 40x30 " + SampleFirstPixel(m) + "; " + said);
    EXPECT_EQ(Names(m.Home), std::vector<std::string>{}) << "nothing written";
    std::cout << c.what << ": peak memory " << outcome.peakResidentKb << " KiB\n";
  }
}

}  // namespace
}  // namespace brastelon
