#pragma once
// How the files beside the program are opened: never waiting, only regular files, and a symbolic
// link only when it is the player's own or the folder owner's (see files.h). For the reading and
// the replacing of files; nothing else includes this.
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace brastelon {

struct PathParts {
  std::string folder;  // "." for a bare name
  std::string name;
};

PathParts Split(const std::string& path);

// Closes a descriptor, keeping errno as it was.
void CloseKeepingErrno(int fd);

// The flags every open of a name here adds: it never waits for a pipe or a device.
constexpr int kNoWait = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Opens `name` in the folder `folder` with `flags`, never waiting. A symbolic link of that name
// is followed only when its owner is the user or the folder's owner; the link judged is the one
// whose target is then opened. -1 with errno when it cannot be opened (EACCES for a link of
// another user).
int OpenInFolder(int folder, const std::string& name, int flags, bool* followedLink);
int OpenFolder(const std::string& folder);
// OpenInFolder on the folder and name of `path`.
int OpenGuarded(const std::string& path, int flags, bool* followedLink);

bool SameFile(const struct stat& a, const struct stat& b);

// The folder and name of the file that the descriptor has open, as the system names it.
bool OpenedPath(int fd, PathParts& parts);

}  // namespace brastelon
