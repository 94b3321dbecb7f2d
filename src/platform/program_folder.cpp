/*
 * Finds the program's folder through SDL, once, and its file through Linux's /proc at each call.
 */
#include "platform/program_folder.h"

#include <SDL.h>
#include <unistd.h>

namespace brastelon {

std::string ProgramFolder() {
  static const std::string folder = [] {
    char* base = SDL_GetBasePath();
    std::string f = base ? base : "./";
    SDL_free(base);
    if (f.empty() || f.back() != '/') f += '/';
    return f;
  }();
  return folder;
}

std::string ProgramPath() {
  char buf[4096];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, std::size_t(n)) : std::string("brastelon");
}

}  // namespace brastelon
