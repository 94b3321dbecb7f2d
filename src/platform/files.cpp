#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace brastelon {

namespace {

// --- names and folders --------------------------------------------------------------------------

struct PathParts {
  std::string folder;  // "." for a bare name
  std::string name;
};

PathParts Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Closes a descriptor, keeping errno as it was.
void CloseKeepingErrno(int fd) {
  if (fd < 0) return;
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

constexpr int kNoWait = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Opens `name` in the folder `folder` with `flags`, never waiting. A symbolic link of that name
// is followed only when its owner is the user or the folder's owner; the link judged is the one
// whose target is then opened. -1 with errno when it cannot be opened (EACCES for a link of
// another user).
int OpenInFolder(int folder, const std::string& name, int flags, bool* followedLink) {
  if (followedLink) *followedLink = false;
  const int fd = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | kNoWait);
  if (fd >= 0 || errno != ELOOP) return fd;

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

// --- writing ------------------------------------------------------------------------------------

bool WriteAllAt(int fd, uint64_t offset, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool IsNoRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Takes the disk's room for `size` bytes of the file now, so that a full disk is found before
// anything is written. `keepSize`: the file's length does not change. False only when the disk
// has no room; a file system that cannot reserve room is written as it comes.
bool Reserve(int fd, uint64_t size, bool keepSize) {
  if (size == 0) return true;
  int result;
  do {
    result = ::fallocate(fd, keepSize ? FALLOC_FL_KEEP_SIZE : 0, 0, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  return result == 0 || !IsNoRoom(errno);
}

// Copies the first `size` bytes of `from` over the same bytes of `to`.
bool CopyOver(int from, int to, uint64_t size) {
  loff_t in = 0, out = 0;
  while (static_cast<uint64_t>(in) < size) {
    const ssize_t n = ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(size - static_cast<uint64_t>(in)), 0);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
    return false;
  }
  std::vector<unsigned char> buffer(1 << 20);
  while (static_cast<uint64_t>(in) < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), size - static_cast<uint64_t>(in)));
    const ssize_t n = ::pread(from, buffer.data(), want, in);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !WriteAllAt(to, static_cast<uint64_t>(in), buffer.data(), static_cast<std::size_t>(n))) return false;
    in += n;
  }
  return true;
}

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

// Makes a new temporary file in `folder`, locked by this writer, with `mode`. -1 with errno when
// none can be made.
int CreateTemporary(int folder, const std::string& name, mode_t mode, std::string& tempName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = TemporaryName(name);
    const int fd = ::openat(folder, tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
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

// The folder and name of the file that the descriptor has open, as the system names it.
bool OpenedPath(int fd, PathParts& parts) {
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0 || path[0] != '/') return false;
  path[n] = '\0';
  parts = Split(path);
  return true;
}

}  // namespace

// --- reading ------------------------------------------------------------------------------------

ReadableFile::~ReadableFile() {
  if (fd_ >= 0) ::close(fd_);
}

FileReadResult ReadableFile::Open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  const int fd = OpenGuarded(path, O_RDONLY, nullptr);
  if (fd < 0) return errno == ENOENT ? FileReadResult::kMissing : FileReadResult::kUnreadable;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return FileReadResult::kUnreadable;
  }
  // A regular file never makes a read wait; the flag came off with the check above.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  size_ = static_cast<uint64_t>(info.st_size);
  return FileReadResult::kRead;
}

long ReadableFile::ReadAt(uint64_t offset, void* data, std::size_t size) const {
  if (fd_ < 0) return -1;
  if (offset >= size_) return 0;
  if (size > size_ - offset) size = static_cast<std::size_t>(size_ - offset);
  for (;;) {
    const ssize_t n = ::pread(fd_, data, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -1;
  }
}

FileReadResult ReadFileWhole(const std::string& path, std::string& content, uint64_t maxSize) {
  content.clear();
  ReadableFile file;
  if (const FileReadResult opened = file.Open(path); opened != FileReadResult::kRead) return opened;
  if (file.Size() > maxSize) return FileReadResult::kUnreadable;
  content.resize(static_cast<std::size_t>(file.Size()));
  std::size_t used = 0;
  while (used < content.size()) {
    const long n = file.ReadAt(used, content.data() + used, content.size() - used);
    if (n < 0) {
      content.clear();
      return FileReadResult::kUnreadable;
    }
    if (n == 0) break;  // the file was cut short since it was opened
    used += static_cast<std::size_t>(n);
  }
  content.resize(used);
  return FileReadResult::kRead;
}

// --- replacing ----------------------------------------------------------------------------------

FileReplacement::~FileReplacement() { Drop(); }

void FileReplacement::Drop() {
  if (temp_ >= 0) {
    // Only the file this writer made goes, should another have taken its name meanwhile.
    struct stat mine {}, named {};
    if (::fstat(temp_, &mine) == 0 && ::fstatat(folder_, tempName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(mine, named)) {
      ::unlinkat(folder_, tempName_.c_str(), 0);
    }
    ::close(temp_);
    temp_ = -1;
  }
  if (old_ >= 0) ::close(old_);
  if (folder_ >= 0) ::close(folder_);
  old_ = folder_ = -1;
}

FileReplaceResult FileReplacement::Begin(const std::string& path, uint64_t size, Durability durability) {
  Drop();
  durability_ = durability;
  size_ = size;
  oldSize_ = 0;
  inPlace_ = failed_ = false;

  PathParts parts = Split(path);
  folder_ = OpenFolder(parts.folder);
  if (folder_ < 0) return FileReplaceResult::kCannotCreate;
  name_ = parts.name;

  bool followedLink = false;
  old_ = OpenInFolder(folder_, name_, O_WRONLY, &followedLink);
  struct stat old {};
  if (old_ < 0) {
    // No file yet (a dangling link is replaced by the new file); any other failure is a file
    // that the game may not write, whatever it is.
    if (errno != ENOENT) return FileReplaceResult::kCannotCreate;
  } else {
    if (::fstat(old_, &old) != 0 || !S_ISREG(old.st_mode)) return FileReplaceResult::kCannotCreate;
    ::fcntl(old_, F_SETFL, ::fcntl(old_, F_GETFL) & ~O_NONBLOCK);
    oldSize_ = static_cast<uint64_t>(old.st_size);
    if (followedLink) {
      // The file the link names is replaced beside itself; where it cannot be found, it is
      // rewritten where it lies.
      PathParts target;
      int targetFolder = -1;
      if (OpenedPath(old_, target) && (targetFolder = OpenFolder(target.folder)) >= 0) {
        ::close(folder_);
        folder_ = targetFolder;
        name_ = target.name;
      } else {
        inPlace_ = true;
      }
    }
  }

  if (!inPlace_) {
    temp_ = CreateTemporary(folder_, name_, old_ >= 0 ? 0600 : 0666, tempName_);
    if (temp_ < 0) {
      // A full disk is no folder that refuses new files: rewriting in place there could lose
      // the old file to a write that stops short.
      if (IsNoRoom(errno)) return FileReplaceResult::kWriteFailed;
      if (old_ < 0 || (errno != EACCES && errno != EPERM)) return FileReplaceResult::kCannotCreate;
      inPlace_ = true;  // a folder that takes no new file
    } else if (old_ >= 0) {
      // The new file takes the old one's owner, group and mode; where it cannot be the old
      // owner's, it is only the staging place of the content that then goes over the old file.
      bool keepsOwner = true;
      if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) keepsOwner = ::fchown(temp_, old.st_uid, old.st_gid) == 0;
      if (keepsOwner) keepsOwner = ::fchmod(temp_, old.st_mode & 07777) == 0;
      inPlace_ = !keepsOwner;
    }
  }

  if (inPlace_ && !Reserve(old_, size_, true)) return FileReplaceResult::kWriteFailed;
  if (temp_ >= 0 && !Reserve(temp_, size_, false)) return FileReplaceResult::kWriteFailed;
  return FileReplaceResult::kDone;
}

bool FileReplacement::Write(uint64_t offset, const void* data, std::size_t size) {
  const int to = temp_ >= 0 ? temp_ : old_;
  if (failed_ || to < 0) return false;
  if (!WriteAllAt(to, offset, data, size)) failed_ = true;
  return !failed_;
}

// The new content lies in the old file (written there, or copied from the staging file): the rest
// of the old content is blanked, then cut off.
FileReplaceResult FileReplacement::FinishInPlace() {
  const bool synced = durability_ == Durability::kSynced;
  if (oldSize_ > size_) {
    const std::string blank(static_cast<std::size_t>(std::min<uint64_t>(oldSize_ - size_, 1 << 16)), '\n');
    for (uint64_t at = size_; at < oldSize_; at += blank.size()) {
      const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(blank.size(), oldSize_ - at));
      if (!WriteAllAt(old_, at, blank.data(), n)) return FileReplaceResult::kWriteFailed;
    }
  }
  if (synced && ::fsync(old_) != 0) return FileReplaceResult::kWriteFailed;
  if (oldSize_ > size_) {
    if (::ftruncate(old_, static_cast<off_t>(size_)) != 0) return FileReplaceResult::kWriteFailed;
    if (synced && ::fsync(old_) != 0) return FileReplaceResult::kWriteFailed;
  }
  return FileReplaceResult::kDone;
}

FileReplaceResult FileReplacement::Commit() {
  if (failed_ || folder_ < 0) return FileReplaceResult::kWriteFailed;
  const bool synced = durability_ == Durability::kSynced;
  FileReplaceResult result = FileReplaceResult::kDone;
  if (temp_ < 0) {
    result = FinishInPlace();
  } else {
    if (synced && ::fsync(temp_) != 0) return FileReplaceResult::kWriteFailed;
    if (!inPlace_ && ::renameat(folder_, tempName_.c_str(), folder_, name_.c_str()) == 0) {
      ::close(temp_);  // gives up the lock; the file has its proper name now
      temp_ = -1;
      if (synced) {
        const int sync = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (sync >= 0) {
          ::fsync(sync);  // makes the rename itself durable; the new file is whole whatever happens here
          ::close(sync);
        }
      }
    } else if (old_ >= 0 && (inPlace_ || errno == EPERM || errno == EACCES || errno == EBUSY)) {
      // The old file keeps its place and owner (a sticky folder refuses the rename too).
      result = Reserve(old_, size_, true) && CopyOver(temp_, old_, size_) ? FinishInPlace()
                                                                          : FileReplaceResult::kWriteFailed;
    } else {
      result = FileReplaceResult::kCannotCreate;
    }
  }
  Drop();
  return result;
}

namespace files_detail {

FileReplaceResult ReplaceWith(const std::string& path, const std::string_view* pieces, std::size_t count,
                              Durability durability) {
  uint64_t size = 0;
  for (std::size_t i = 0; i < count; ++i) size += pieces[i].size();
  FileReplacement replacement;
  if (const FileReplaceResult begun = replacement.Begin(path, size, durability); begun != FileReplaceResult::kDone)
    return begun;
  uint64_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!replacement.Write(at, pieces[i].data(), pieces[i].size())) return FileReplaceResult::kWriteFailed;
    at += pieces[i].size();
  }
  return replacement.Commit();
}

}  // namespace files_detail

FileReplaceResult ReplaceFileWhole(const std::string& path, std::initializer_list<std::string_view> pieces,
                                   Durability durability) {
  return files_detail::ReplaceWith(path, pieces.begin(), pieces.size(), durability);
}

// --- leftovers ----------------------------------------------------------------------------------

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
