// Replacing a file (FileReplacement, ReplaceFileWhole in files.h): through a temporary file
// beside it, or where that cannot keep the old file's owner, over the old file in place.
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file_opening.h"
#include "platform/files/temporary_files.h"

namespace brastelon {

namespace {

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

}  // namespace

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
  std::string().swap(staged_);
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
  if (failed_ || (temp_ < 0 && old_ < 0)) return false;
  if (temp_ < 0) {
    // No staging file: the content is kept until it goes over the old file in one write, so
    // that a writer killed between two pieces leaves the old file as it was.
    const auto* bytes = static_cast<const char*>(data);
    if (staged_.size() < offset + size) staged_.resize(static_cast<std::size_t>(offset + size));
    std::copy(bytes, bytes + size, staged_.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }
  if (!WriteAllAt(temp_, offset, data, size)) failed_ = true;
  return !failed_;
}

// The new content goes over the old file (from memory, padded with blank lines to the old length
// in the same write, or already copied there from the staging file), the rest of the old content
// is blanked, then cut off.
FileReplaceResult FileReplacement::FinishInPlace() {
  const bool synced = durability_ == Durability::kSynced;
  constexpr uint64_t kBlankPiece = 1 << 16;
  uint64_t blankFrom = size_;
  if (temp_ < 0) {
    const uint64_t first = std::min<uint64_t>(oldSize_, uint64_t(staged_.size()) + kBlankPiece);
    if (first > staged_.size()) staged_.resize(static_cast<std::size_t>(first), '\n');
    if (!WriteAllAt(old_, 0, staged_.data(), staged_.size())) return FileReplaceResult::kWriteFailed;
    blankFrom = std::max<uint64_t>(blankFrom, staged_.size());
  }
  if (oldSize_ > blankFrom) {
    const std::string blank(static_cast<std::size_t>(std::min<uint64_t>(oldSize_ - blankFrom, kBlankPiece)), '\n');
    for (uint64_t at = blankFrom; at < oldSize_; at += blank.size()) {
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

}  // namespace brastelon
