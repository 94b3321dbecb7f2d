#include "platform/system/program_folder.h"

#include <SDL.h>
#include <unistd.h>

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

}  // namespace brastelon
