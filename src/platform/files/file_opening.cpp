/*
 * Opens a file by holding its folder as a descriptor and looking the name up inside it, so later
 * steps stay in that folder even if its path is renamed. A link met there is resolved by hand
 * after an ownership check. Failures return -1 with the cause in errno.
 */
#include "platform/files/file_opening.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

namespace brastelon {

PathParts Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  // "/a" gives "/" and "a", as the text before the slash is empty; "a/b" gives "a" and "b".
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

void CloseKeepingErrno(int fd) {
  if (fd < 0) return;
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

int OpenInFolder(int folder, const std::string& name, int flags, bool* followedLink) {
  if (followedLink) *followedLink = false;
  const int fd = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | kNoWait);
  if (fd >= 0 || errno != ELOOP) return fd;

  // Holds the link itself, so the owner check and the target read concern one link even if the
  // name is replaced meanwhile.
  const int link = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (link < 0) return -1;
  struct stat linkInfo {}, folderInfo {};
  if (::fstat(link, &linkInfo) != 0 || ::fstat(folder, &folderInfo) != 0 || !S_ISLNK(linkInfo.st_mode)) {
    CloseKeepingErrno(link);
    errno = ELOOP;
    return -1;
  }
  if (linkInfo.st_uid != ::geteuid() && linkInfo.st_uid != folderInfo.st_uid) {
    ::close(link);
    errno = EACCES;
    return -1;
  }
  char target[PATH_MAX];
  // The empty name reads the held link; one byte stays free because readlinkat adds no terminator.
  const ssize_t n = ::readlinkat(link, "", target, sizeof target - 1);
  ::close(link);
  if (n <= 0) {
    errno = n == 0 ? ENOENT : errno;
    return -1;
  }
  target[n] = '\0';
  if (followedLink) *followedLink = true;
  return ::openat(folder, target, flags | kNoWait);
}

int OpenFolder(const std::string& folder) { return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }

int OpenGuarded(const std::string& path, int flags, bool* followedLink) {
  const PathParts parts = Split(path);
  const int folder = OpenFolder(parts.folder);
  if (folder < 0) return -1;
  const int fd = OpenInFolder(folder, parts.name, flags, followedLink);
  CloseKeepingErrno(folder);
  return fd;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool OpenedPath(int fd, PathParts& parts) {
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  // Pipes and sockets read as names like "pipe:[7]", with no folder to split off.
  if (n <= 0 || path[0] != '/') return false;
  path[n] = '\0';
  parts = Split(path);
  return true;
}

}  // namespace brastelon
