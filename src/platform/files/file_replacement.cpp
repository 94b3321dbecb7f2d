// Replacing a file (FileReplacement, ReplaceFileWhole in files.h): through a temporary file
// beside it, or where that cannot keep the old file's owner, over the old file in place.
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file_opening.h"
#include "platform/files/save_steps.h"
#include "platform/files/temporary_files.h"
#include "platform/base/errors.h"

namespace brastelon {

namespace {

using files_detail::SaveStep;

bool WriteAllAt(int fd, uint64_t offset, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = SaveStep(::pwrite(fd, bytes, size, static_cast<off_t>(offset)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;  // a write that takes nothing has no room
      return false;
    }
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
    result = SaveStep(::fallocate(fd, keepSize ? FALLOC_FL_KEEP_SIZE : 0, 0, static_cast<off_t>(size)));
  } while (result != 0 && errno == EINTR);
  return result == 0 || !IsNoRoom(errno);
}

// Reads the first `size` bytes of `from` into `content`.
bool ReadAll(int from, uint64_t size, std::string& content) {
  content.resize(static_cast<std::size_t>(size));
  uint64_t at = 0;
  while (at < size) {
    const ssize_t n = ::pread(from, content.data() + at, static_cast<std::size_t>(size - at), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<uint64_t>(n);
  }
  return true;
}

// Whose a file is, as the reason of a refusal says it.
std::string Whose(uid_t uid) {
  if (const passwd* account = ::getpwuid(uid); account && account->pw_name) return account->pw_name;
  return "user " + std::to_string(uid);
}

std::string KeptByItsOwner(uid_t owner) {
  return "the file belongs to " + Whose(owner) + ", and the folder keeps each user's files their own";
}

bool Sticky(const struct stat& folder) { return (folder.st_mode & S_ISVTX) != 0; }

// Whether the player may make and remove names in the folder.
bool MayChangeNames(int folder) { return ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0; }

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

FileReplaceResult FileReplacement::Fail(FileReplaceResult result, const std::string& reason) {
  if (reason.empty()) noRoom_ = errno == ENOSPC || errno == EDQUOT;  // not a file-size limit
  reason_ = reason.empty() ? SystemReason(errno) : reason;
  return result;
}

FileReplaceResult FileReplacement::Begin(const std::string& path, uint64_t size, FileKind kind) {
  Drop();
  kind_ = kind;
  size_ = size;
  oldSize_ = 0;
  inPlace_ = failed_ = noRoom_ = false;
  reason_.clear();

  PathParts parts = Split(path);
  folder_ = OpenFolder(parts.folder);
  struct stat folder {};
  if (folder_ < 0 || ::fstat(folder_, &folder) != 0) return Fail(FileReplaceResult::kCannotCreate);
  name_ = parts.name;
  const FileReplaceResult begun = kind == FileKind::kMadeAgain ? BeginMadeAgain(folder) : BeginKept(folder);
  if (begun != FileReplaceResult::kDone) return begun;

  if (inPlace_ && !Reserve(old_, size_, true)) return Fail(FileReplaceResult::kWriteFailed);
  if (temp_ >= 0 && !Reserve(temp_, size_, false)) return Fail(FileReplaceResult::kWriteFailed);
  return FileReplaceResult::kDone;
}

// The name is replaced whatever it holds: a link goes itself, unfollowed, and no file is written
// where it lies.
FileReplaceResult FileReplacement::BeginMadeAgain(const struct stat& folder) {
  struct stat old {};
  const bool hasOld = ::fstatat(folder_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!hasOld && errno != ENOENT) return Fail(FileReplaceResult::kCannotCreate);
  if (hasOld && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
    return Fail(FileReplaceResult::kCannotCreate, "not a regular file");
  }
  if (hasOld && S_ISREG(old.st_mode)) {
    // The player's own read-only file says no; another's in a sticky folder is its owner's.
    if (old.st_uid == ::geteuid() && ::faccessat(folder_, name_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
      return Fail(FileReplaceResult::kCannotCreate);
    }
    if (old.st_uid != ::geteuid() && Sticky(folder) && folder.st_uid != ::geteuid() && ::geteuid() != 0) {
      return Fail(FileReplaceResult::kCannotCreate, KeptByItsOwner(old.st_uid));
    }
  }
  return MakeTemporary(hasOld && S_ISREG(old.st_mode), old);
}

FileReplaceResult FileReplacement::BeginKept(const struct stat& folder) {
  bool followedLink = false;
  old_ = OpenInFolder(folder_, name_, O_WRONLY, &followedLink);
  struct stat old {};
  if (old_ < 0) {
    // No file yet (a dangling link is replaced by the new file) goes on; any other failure is a
    // file that the game may not write, whatever it is, unless it is another user's that the
    // folder lets the player replace.
    if (errno == ENOENT) return MakeTemporary(false, old);
    const int error = errno;
    if (error == EACCES && ::fstatat(folder_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode) && old.st_uid != ::geteuid()) {
      if (Sticky(folder) && folder.st_uid != ::geteuid()) {
        return Fail(FileReplaceResult::kCannotCreate, KeptByItsOwner(old.st_uid));
      }
      if (MayChangeNames(folder_)) return MakeTemporary(true, old);
    }
    errno = error;
    return Fail(FileReplaceResult::kCannotCreate);
  }
  if (::fstat(old_, &old) != 0) return Fail(FileReplaceResult::kCannotCreate);
  if (!S_ISREG(old.st_mode)) return Fail(FileReplaceResult::kCannotCreate, "not a regular file");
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
      return FileReplaceResult::kDone;
    }
  }
  const FileReplaceResult made = MakeTemporary(true, old);
  if (made == FileReplaceResult::kCannotCreate && (errno == EACCES || errno == EPERM)) {
    inPlace_ = true;  // a folder that takes no new file
    return FileReplaceResult::kDone;
  }
  return made;
}

// The temporary file, with the old file's owner, group and mode where there is one. Where it
// cannot take the owner of a file the player may write, it only stages the content that then
// goes over the old file; a file the player may not write keeps its group and mode.
FileReplaceResult FileReplacement::MakeTemporary(bool hasOld, const struct stat& old) {
  temp_ = CreateTemporary(folder_, name_, hasOld ? 0600 : 0666, tempName_);
  if (temp_ < 0) {
    // A full disk is no folder that refuses new files: rewriting in place there could lose
    // the old file to a write that stops short.
    return Fail(IsNoRoom(errno) ? FileReplaceResult::kWriteFailed : FileReplaceResult::kCannotCreate);
  }
  if (!hasOld) return FileReplaceResult::kDone;
  bool keepsOwner = true;
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    keepsOwner = ::fchown(temp_, old.st_uid, old.st_gid) == 0;
    if (!keepsOwner && ::fchown(temp_, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Not even the group: the player is not in it, and the file takes the folder's.
    }
  }
  if (::fchmod(temp_, old.st_mode & 07777) != 0) keepsOwner = false;
  inPlace_ = !keepsOwner && old_ >= 0 && kind_ == FileKind::kKept;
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
  if (!WriteAllAt(temp_, offset, data, size)) {
    failed_ = true;
    Fail(FileReplaceResult::kWriteFailed);
  }
  return !failed_;
}

// The new content goes over the old file in one write, padded with blank lines to the old
// length, so that a save stopped at any moment leaves the old settings or the new ones whole
// (what follows them is blank); then the file is flushed, cut to the new length and flushed again.
// Only an old file longer than the new one by more than a piece (far more than any settings
// file) is blanked in further writes.
FileReplaceResult FileReplacement::FinishInPlace() {
  const bool synced = kind_ == FileKind::kKept;
  constexpr uint64_t kBlankPiece = 1 << 24;
  const uint64_t first = std::min<uint64_t>(oldSize_, uint64_t(staged_.size()) + kBlankPiece);
  if (first > staged_.size()) staged_.resize(static_cast<std::size_t>(first), '\n');
  if (!WriteAllAt(old_, 0, staged_.data(), staged_.size())) return Fail(FileReplaceResult::kWriteFailed);
  if (oldSize_ > staged_.size()) {
    const std::string blank(static_cast<std::size_t>(std::min<uint64_t>(oldSize_ - staged_.size(), kBlankPiece)), '\n');
    for (uint64_t at = staged_.size(); at < oldSize_; at += blank.size()) {
      const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(blank.size(), oldSize_ - at));
      if (!WriteAllAt(old_, at, blank.data(), n)) return Fail(FileReplaceResult::kWriteFailed);
    }
  }
  if (synced && SaveStep(::fsync(old_)) != 0) return Fail(FileReplaceResult::kWriteFailed);
  if (oldSize_ > size_) {
    if (SaveStep(::ftruncate(old_, static_cast<off_t>(size_))) != 0) return Fail(FileReplaceResult::kWriteFailed);
    if (synced && SaveStep(::fsync(old_)) != 0) return Fail(FileReplaceResult::kWriteFailed);
  }
  return FileReplaceResult::kDone;
}

FileReplaceResult FileReplacement::Commit() {
  if (failed_ || folder_ < 0) return Fail(FileReplaceResult::kWriteFailed, reason_);
  const bool synced = kind_ == FileKind::kKept;
  FileReplaceResult result = FileReplaceResult::kDone;
  if (temp_ < 0) {
    result = FinishInPlace();
  } else {
    if (synced && SaveStep(::fsync(temp_)) != 0) return Fail(FileReplaceResult::kWriteFailed);
    if (!inPlace_ && SaveStep(::renameat(folder_, tempName_.c_str(), folder_, name_.c_str())) == 0) {
      ::close(temp_);  // gives up the lock; the file has its proper name now
      temp_ = -1;
      if (synced) {
        const int sync = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (sync >= 0) {
          SaveStep(::fsync(sync));  // makes the rename itself durable; the new file is whole whatever happens here
          ::close(sync);
        }
      }
    } else if (old_ >= 0 && (inPlace_ || errno == EPERM || errno == EACCES || errno == EBUSY)) {
      // The old file keeps its place and owner (a sticky folder refuses the rename too); the
      // content whole in the staging file goes over it as the content kept in memory would.
      result = Reserve(old_, size_, true) && ReadAll(temp_, size_, staged_) ? FinishInPlace()
                                                                            : Fail(FileReplaceResult::kWriteFailed);
    } else {
      result = Fail(FileReplaceResult::kCannotCreate);
    }
  }
  Drop();
  return result;
}

namespace files_detail {

FileReplaceResult ReplaceWith(const std::string& path, const std::string_view* pieces, std::size_t count,
                              FileKind kind, std::string& reason) {
  uint64_t size = 0;
  for (std::size_t i = 0; i < count; ++i) size += pieces[i].size();
  FileReplacement replacement;
  FileReplaceResult result = replacement.Begin(path, size, kind);
  for (std::size_t i = 0, at = 0; i < count && result == FileReplaceResult::kDone; at += pieces[i++].size()) {
    if (!replacement.Write(at, pieces[i].data(), pieces[i].size())) result = FileReplaceResult::kWriteFailed;
  }
  if (result == FileReplaceResult::kDone) result = replacement.Commit();
  if (result != FileReplaceResult::kDone) reason = replacement.Reason();
  return result;
}

}  // namespace files_detail

FileReplaceResult ReplaceFileWhole(const std::string& path, std::initializer_list<std::string_view> pieces, FileKind kind,
                                   std::string& reason) {
  return files_detail::ReplaceWith(path, pieces.begin(), pieces.size(), kind, reason);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace brastelon
