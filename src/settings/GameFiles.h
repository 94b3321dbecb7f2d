#pragma once
// Where the game keeps its three files: the settings file Config.ini, the
// player's picture wallpaper.jpg and its conversion wallpaper.bmp. Decided
// once at start-up; the rest of the game asks for these paths.
//
// A copy of the game that finds its data folder where the install rules put
// it (kDataFromProgram from the program's folder, the sample wallpaper.jpg in
// it) is installed: it keeps the player's files in the player's folders,
// $XDG_CONFIG_HOME/brastelon/ for the settings and the player's picture, and
// $XDG_CACHE_HOME/brastelon/ for the conversion, and shows the sample picture
// only while the player has none. Any other copy keeps all three files in its
// own folder.
#include <optional>
#include <string>
#include <vector>

namespace brastelon {

struct GameFiles {
  std::string Settings;   // Config.ini, read at start and written on saving
  std::string Wallpaper;  // the JPEG picture converted at start
  std::string Converted;  // wallpaper.bmp, written at start and shown behind the match
  std::string OwnWallpaper;  // where the player puts a picture of their own
  // The folders an installed copy writes into, made at start when missing.
  std::vector<std::string> Folders;
  // An installed copy: where its wallpaper.bmp cannot be written, the picture is shown without it.
  bool Installed = false;
  std::string Sample;  // an installed copy's sample picture
  // Why the game neither reads nor writes the settings' folder, or writes nothing into the
  // conversion's ("" where it may): the folder is not the player's alone, or the home folder is
  // unknown. Said when the game would write there.
  std::string SettingsRefusal;
  std::string ConvertedRefusal;

  // All three in the program's folder (given with its trailing separator).
  static GameFiles BesideProgram(const std::string& programFolder);
};

// The variables that the choice reads, as the process has them.
struct FileEnvironment {
  std::optional<std::string> XdgConfigHome;
  std::optional<std::string> XdgCacheHome;
  std::string Home;  // $HOME when absolute, else the home folder of the user's account; "" when unknown
  static FileEnvironment OfProcess();
};

// The choice for a program in programFolder whose install rules put its data
// folder at dataFromProgram from there. Reads the file system, writes nothing.
GameFiles DecideGameFiles(const std::string& programFolder, const std::string& dataFromProgram,
                          const FileEnvironment& environment);

// Makes each missing folder of files.Folders, and their missing parents, with
// mode 0700. A folder that cannot be made is left to the file written into
// it, whose error names the file. Then each folder is judged: one that is not the
// player's, or that other users may write (its group may where the group is the
// player's own), is refused (SettingsRefusal, ConvertedRefusal), naming it; the
// sample picture is then shown in place of one the player may have put there.
void MakeGameFolders(GameFiles& files);

// The reason given for every folder of an installed copy when the home folder is unknown.
extern const char* const kUnknownHome;

}  // namespace brastelon
