#include "platform/system/program_folder.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/base/errors.h"
#include "platform/base/messages.h"

namespace brastelon {

std::string ProgramFolder() {
  // The game's files are beside the program, never in the working directory: a program that
  // cannot find its own file does not start.
  char* base = SDL_GetBasePath();
  std::string folder = base ? base : "";
  SDL_free(base);
  if (folder.empty() || folder.front() != '/') {
    throw PlatformError(messages::kNoProgramFolder);
  }
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string ProgramPath() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, std::size_t(n)) : std::string("brastelon");
}

namespace {

// The file a shell runs for `name`: the first executable of that name in the PATH's folders (an
// empty entry is the working folder); empty when there is none.
std::string FoundOnPath(const std::string& name, const char* path) {
  if (!path) return {};
  const std::string folders(path);
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : std::string(".");
    std::string file = folder + "/" + name;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) return file;
    start = end + 1;
  }
  return {};
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The word as a shell reads it back: as it is when it holds nothing the shell treats specially.
std::string ShellWord(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-,:@%=") ==
                           std::string::npos)
    return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string ProgramCommand(const std::string& program, const char* path) {
  static const std::string kName = "brastelon";
  const std::string found = FoundOnPath(kName, path);
  if (program == kName || (!found.empty() && SameFile(found, program))) return kName;
  return ShellWord(program);
}

std::string ProgramCommand() { return ProgramCommand(ProgramPath(), std::getenv("PATH")); }

}  // namespace brastelon
