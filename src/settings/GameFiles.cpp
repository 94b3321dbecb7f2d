#include "settings/GameFiles.h"

#include <sys/stat.h>
#include <unistd.h>
#include <pwd.h>

#include <cerrno>
#include <cstdlib>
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

}  // namespace

GameFiles GameFiles::BesideProgram(const std::string& programFolder) {
  return {programFolder + "Config.ini", programFolder + "wallpaper.jpg", programFolder + "wallpaper.bmp",
          programFolder + "wallpaper.jpg", {}};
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
  const std::string home = WithSeparator(environment.Home);
  const std::string config =
      Tidy(Usable(environment.XdgConfigHome) ? *environment.XdgConfigHome : home + ".config") + "brastelon/";
  const std::string cache =
      Tidy(Usable(environment.XdgCacheHome) ? *environment.XdgCacheHome : home + ".cache") + "brastelon/";
  const std::string players = config + "wallpaper.jpg";
  return {config + "Config.ini", Present(players) ? players : *data + "wallpaper.jpg", cache + "wallpaper.bmp",
          players, {config, cache}};
}

void MakeGameFolders(const GameFiles& files) {
  for (const std::string& given : files.Folders) {
    const std::string folder = WithSeparator(given);
    for (std::size_t end = folder.find('/', 1); end != std::string::npos; end = folder.find('/', end + 1)) {
      const std::string part = folder.substr(0, end);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) break;
    }
  }
}

}  // namespace brastelon
