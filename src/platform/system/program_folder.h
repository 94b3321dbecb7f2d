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

// The program as a command for a shell, as the join line names it: "brastelon" where that
// name, looked up in the PATH given, is this program file (by its device and inode: a link to it
// too); otherwise the file's full path, quoted for the shell where it needs it, so that the
// command runs as it stands from any folder (a copy built by ./setup run is on no PATH).
std::string ProgramCommand(const std::string& program, const char* path);
// This process's: ProgramPath() against the environment's PATH.
std::string ProgramCommand();

}  // namespace brastelon
