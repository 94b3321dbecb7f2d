#include "settings/GameFiles.h"

#include <sys/stat.h>
#include <unistd.h>
#include <pwd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace brastelon {

namespace {

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// An XDG variable counts only when it holds an absolute path; an empty or relative one is ignored.
bool Usable(const std::optional<std::string>& value) { return value && !value->empty() && value->front() == '/'; }

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

std::string Tidy(const std::string& folder) {
  return WithSeparator(std::filesystem::path(folder).lexically_normal().string());
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whatever the player left under that name, readable or not, a broken link included: only a
// name that leads to nothing counts as no picture.
bool Present(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

// The data folder as it really lies (links and ".." resolved), when it holds the sample picture.
std::optional<std::string> InstalledDataFolder(const std::string& programFolder, const std::string& dataFromProgram) {
  std::error_code error;
  const auto folder = std::filesystem::canonical(programFolder + dataFromProgram, error);
  if (error) return std::nullopt;
  const std::string data = WithSeparator(folder.string());
  if (!IsRegularFile(data + "wallpaper.jpg")) return std::nullopt;
  return data;
}

// Why a folder of the game's is not used ("" when it may be): it is the player's alone to write.
std::string Refusal(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";  // the files' own errors say why
  if (st.st_uid != geteuid()) {
    const passwd* account = getpwuid(st.st_uid);
    const std::string owner = account && account->pw_name ? account->pw_name : "user " + std::to_string(st.st_uid);
    return "the folder " + folder + " belongs to " + owner;
  }
  if ((st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != getegid())) {
    return "other users may write in the folder " + folder;
  }
  return "";
}

}  // namespace

const char* const kUnknownHome = "the home folder is unknown: HOME is not set and the account names none";

GameFiles GameFiles::BesideProgram(const std::string& programFolder) {
  GameFiles files;
  files.Settings = programFolder + "Config.ini";
  files.Wallpaper = files.OwnWallpaper = programFolder + "wallpaper.jpg";
  files.Converted = programFolder + "wallpaper.bmp";
  return files;
}

FileEnvironment FileEnvironment::OfProcess() {
  FileEnvironment environment;
  if (const char* value = std::getenv("XDG_CONFIG_HOME")) environment.XdgConfigHome = value;
  if (const char* value = std::getenv("XDG_CACHE_HOME")) environment.XdgCacheHome = value;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    environment.Home = home;
  } else if (const passwd* account = getpwuid(getuid()); account && account->pw_dir && account->pw_dir[0] == '/') {
    environment.Home = account->pw_dir;
  }
  return environment;
}

GameFiles DecideGameFiles(const std::string& programFolder, const std::string& dataFromProgram,
                          const FileEnvironment& environment) {
  const std::optional<std::string> data = InstalledDataFolder(programFolder, dataFromProgram);
  if (!data) return GameFiles::BesideProgram(programFolder);
  // Without a home folder, a folder under it is named as the player would write it, and not used.
  const bool homeKnown = !environment.Home.empty();
  const std::string home = homeKnown ? WithSeparator(environment.Home) : "~/";
  const auto folder = [&](const std::optional<std::string>& variable, const char* underHome, std::string& refusal) {
    if (Usable(variable)) return Tidy(*variable) + "brastelon/";
    if (!homeKnown) refusal = kUnknownHome;
    return (homeKnown ? Tidy(home + underHome) : home + underHome + "/") + "brastelon/";
  };
  GameFiles files;
  const std::string config = folder(environment.XdgConfigHome, ".config", files.SettingsRefusal);
  const std::string cache = folder(environment.XdgCacheHome, ".cache", files.ConvertedRefusal);
  files.Settings = config + "Config.ini";
  files.OwnWallpaper = config + "wallpaper.jpg";
  files.Sample = *data + "wallpaper.jpg";
  files.Wallpaper = files.SettingsRefusal.empty() && Present(files.OwnWallpaper) ? files.OwnWallpaper : files.Sample;
  files.Converted = cache + "wallpaper.bmp";
  files.Installed = true;
  if (files.SettingsRefusal.empty()) files.Folders.push_back(config);
  if (files.ConvertedRefusal.empty()) files.Folders.push_back(cache);
  return files;
}

void MakeGameFolders(GameFiles& files) {
  for (const std::string& given : files.Folders) {
    const std::string folder = WithSeparator(given);
    for (std::size_t end = folder.find('/', 1); end != std::string::npos; end = folder.find('/', end + 1)) {
      const std::string part = folder.substr(0, end);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
        // The settings cannot be saved then, which the close says; the picture is shown without
        // its wallpaper.bmp.
        if (folder == FolderOf(files.Settings) && files.SettingsRefusal.empty()) {
          files.SettingsRefusal = "the folder " + folder + " cannot be made: " + std::strerror(errno);
        }
        break;
      }
    }
  }
  if (!files.Installed) return;
  if (files.SettingsRefusal.empty()) files.SettingsRefusal = Refusal(FolderOf(files.Settings));
  if (files.ConvertedRefusal.empty()) files.ConvertedRefusal = Refusal(FolderOf(files.Converted));
  if (!files.SettingsRefusal.empty()) files.Wallpaper = files.Sample;
}

}  // namespace brastelon
