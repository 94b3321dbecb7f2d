#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace brastelon {

// --- reading a file whole ---------------------------------------------------------------------

FileReadResult ReadFileWhole(const std::string& path, std::string& content) {
  content.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileReadResult::kMissing : FileReadResult::kUnreadable;
  struct stat info {};
  std::size_t chunk = 1 << 16;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    chunk = static_cast<std::size_t>(info.st_size) + 1;  // the whole file and its end in two reads
  }
  std::size_t used = 0;
  for (;;) {
    if (content.size() - used < chunk) content.resize(used + chunk);
    const ssize_t n = ::read(fd, content.data() + used, content.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      content.clear();
      return FileReadResult::kUnreadable;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    chunk = 1 << 16;
  }
  ::close(fd);
  content.resize(used);
  return FileReadResult::kRead;
}

// --- replacing a file whole -------------------------------------------------------------------

namespace {

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes all of the data to the file, flushes it to disk and closes it; the file counts as saved
// only when all three went well.
bool WriteSyncClose(int fd, const void* data, std::size_t size) {
  bool written = WriteAll(fd, static_cast<const unsigned char*>(data), size);
  written = ::fsync(fd) == 0 && written;
  return ::close(fd) == 0 && written;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes a new, empty file beside `target` that no one else uses; its name starts with a dot so
// that it stays out of sight in the player's folder.
int CreateTemporaryBeside(const std::string& target, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = folder + "." + name + "." + std::to_string(::getpid()) + "-" +
               std::to_string(counter.fetch_add(1)) + ".tmp";
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A folder that takes no new file (its owner's choice) still lets a writable file in it be
// written: then the file is rewritten where it lies, flushed to disk before it counts as saved.
FileReplaceResult RewriteInPlace(const std::string& target, const void* data, std::size_t size) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return FileReplaceResult::kCannotCreate;
  return WriteSyncClose(fd, data, size) ? FileReplaceResult::kDone : FileReplaceResult::kWriteFailed;
}

}  // namespace

FileReplaceResult ReplaceFileWhole(const std::string& path, const void* data, std::size_t size) {
  std::string target = path;
  struct stat linkInfo {};
  if (::lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)) {
    return FileReplaceResult::kCannotCreate;
  }

  std::string tempPath;
  const int fd = CreateTemporaryBeside(target, tempPath);
  if (fd < 0) {
    // A full disk is no folder that refuses new files: rewriting in place there could lose the
    // old file to a write that stops short.
    if (errno == ENOSPC || errno == EDQUOT) return FileReplaceResult::kWriteFailed;
    return exists && (errno == EACCES || errno == EPERM) ? RewriteInPlace(target, data, size)
                                                         : FileReplaceResult::kCannotCreate;
  }
  if (exists) {
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      // Only the owner or root may do this; a file we may write but not own changes owner then.
      [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }
    ::fchmod(fd, old.st_mode & 07777);
  }

  if (!WriteSyncClose(fd, data, size)) {
    ::unlink(tempPath.c_str());
    return FileReplaceResult::kWriteFailed;
  }
  if (::rename(tempPath.c_str(), target.c_str()) != 0) {
    ::unlink(tempPath.c_str());
    return FileReplaceResult::kCannotCreate;
  }
  // Make the rename itself durable; the new file is complete whatever happens here.
  const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return FileReplaceResult::kDone;
}

}  // namespace brastelon
