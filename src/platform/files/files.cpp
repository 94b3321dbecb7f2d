#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_opening.h"
#include "platform/base/errors.h"

namespace brastelon {

ReadableFile::~ReadableFile() {
  if (fd_ >= 0) ::close(fd_);
}

FileReadResult ReadableFile::Open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  error_ = 0;
  const int fd = OpenGuarded(path, O_RDONLY, nullptr);
  if (fd < 0) {
    error_ = errno;
    // A folder on the way that is missing, or a file in its place: no file either.
    return errno == ENOENT || errno == ENOTDIR ? FileReadResult::kMissing : FileReadResult::kUnreadable;
  }
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    error_ = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;  // EINVAL: said as no regular file
    ::close(fd);
    errno = error_;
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
    if (errno != EINTR) {
      error_ = errno;
      return -1;
    }
  }
}

std::string ReadableFile::Reason() const { return ReadFailureReason(error_); }

std::string ReadFailureReason(int error) { return error == EINVAL ? "not a regular file" : SystemReason(error); }

FileReadResult ReadFileWhole(const std::string& path, std::string& content, uint64_t maxSize) {
  content.clear();
  ReadableFile file;
  if (const FileReadResult opened = file.Open(path); opened != FileReadResult::kRead) return opened;
  if (file.Size() > maxSize) {
    errno = EFBIG;
    return FileReadResult::kUnreadable;
  }
  content.resize(static_cast<std::size_t>(file.Size()));
  std::size_t used = 0;
  while (used < content.size()) {
    const long n = file.ReadAt(used, content.data() + used, content.size() - used);
    if (n < 0) {
      content.clear();
      errno = file.Error();
      return FileReadResult::kUnreadable;
    }
    if (n == 0) break;  // the file was cut short since it was opened
    used += static_cast<std::size_t>(n);
  }
  content.resize(used);
  return FileReadResult::kRead;
}

}  // namespace brastelon
