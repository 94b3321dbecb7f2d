#include "platform/files/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/files/file_opening.h"
#include "platform/files/files.h"
#include "platform/files/save_steps.h"

namespace brastelon {

namespace {

// A name that no other file beside it has: ".NAME.<16 random hex digits>.tmp", out of sight in
// the player's folder.
std::string TemporaryName(const std::string& name) {
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, 0) != sizeof random) {
    static unsigned counter = 0;
    const uint64_t fallback = (uint64_t(::getpid()) << 32) ^ uint64_t(++counter) ^ uint64_t(::time(nullptr));
    std::memcpy(random, &fallback, sizeof random);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string text = "." + name + ".";
  for (unsigned char b : random) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text + ".tmp";
}

constexpr const char* kTemporarySuffix = ".tmp";

}  // namespace

int CreateTemporary(int folder, const std::string& name, mode_t mode, std::string& tempName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = TemporaryName(name);
    const int fd = files_detail::SaveStep(::openat(folder, tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // The lock tells a later start that this file is in use. A start that removed the file in the
    // moment before it was locked, or holds it locked, leaves this writer another name to try.
    struct stat mine {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 &&
        ::fstatat(folder, tempName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(mine, named)) {
      return fd;
    }
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

void RemoveLeftoverTemporaries(const std::string& path) {
  const PathParts parts = Split(path);
  const int folder = ::open(parts.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  const int listed = ::dup(folder);
  DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!dir) {
    if (listed >= 0) ::close(listed);
    ::close(folder);
    return;
  }
  const std::string prefix = "." + parts.name + ".";
  const std::string_view suffix = kTemporarySuffix;
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() > prefix.size() + suffix.size() && name.substr(0, prefix.size()) == prefix &&
        name.substr(name.size() - suffix.size()) == suffix) {
      candidates.emplace_back(name);
    }
  }
  ::closedir(dir);
  for (const std::string& name : candidates) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | kNoWait);
    if (fd < 0) continue;
    // A writer that still lives holds its lock; one that was killed holds nothing.
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named)) {
      ::unlinkat(folder, name.c_str(), 0);
    }
    ::close(fd);
  }
  ::close(folder);
}

}  // namespace brastelon
