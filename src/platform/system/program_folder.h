#pragma once
#include <string>

namespace brastelon {

// The folder of the running program, with its trailing separator, whatever the
// working directory: where an installed copy finds its data folder, and where
// any other copy keeps its settings and its wallpaper (settings/GameFiles.h).
// Throws PlatformError when the system does not say where the program file is.
std::string ProgramFolder();

// The program file's full path, "brastelon" when the system does not say.
std::string ProgramPath();

}  // namespace brastelon
