#pragma once
#include <string>

namespace brastelon {

// The folder of the running program, with its trailing separator: where the game keeps its
// settings and its wallpaper, whatever the working directory. Throws PlatformError when the
// system does not say where the program file is.
std::string ProgramFolder();

// The program file's full path, "brastelon" when the system does not say.
std::string ProgramPath();

}  // namespace brastelon
