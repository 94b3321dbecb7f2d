#pragma once
// The files the game reads and writes beside the program: the settings file, the wallpaper and the
// match background. Each caller turns a failure into its own message.
//
// What every file operation here holds to, whoever else uses the folder:
// - Only regular files are read or written. A name is opened without waiting (a pipe, a device or
//   a folder of that name is refused at once, never read), and a read never goes past the size
//   the file had when it was opened.
// - A symbolic link is followed only when it is the player's own or the folder owner's (the rule
//   the kernel applies to links in shared folders), judged on the link that was actually followed;
//   a link of another user is refused, so no one can aim the game at the player's other files.
// - A replaced file keeps its owner, group and mode, but for another user's file that the player
//   may not write and replaces (FileReplacement): that keeps its group and mode.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace brastelon {

// How opening or reading a file went.
enum class FileReadResult {
  kRead,
  kMissing,     // no file by that name
  kUnreadable,  // there is one, but it could not be opened or read: no permission, not a regular
                // file, a link of another user, a read error
};

// A regular file open for reading, its size fixed at the moment it was opened.
class ReadableFile {
 public:
  ReadableFile() = default;
  ~ReadableFile();
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  FileReadResult Open(const std::string& path);
  uint64_t Size() const { return size_; }
  // Reads up to `size` bytes at `offset`, never past Size(): the number read (0 at the end), or
  // -1 on a read error.
  long ReadAt(uint64_t offset, void* data, std::size_t size) const;
  // Why it could not be opened or read: errno, and in the system's words.
  int Error() const { return error_; }
  std::string Reason() const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  mutable int error_ = 0;
};

// Reads the file at `path` whole into `content`, which holds nothing unless it was read. A file
// larger than `maxSize` counts as unreadable, and nothing of it is read. Where it could not be
// read, errno says why.
FileReadResult ReadFileWhole(const std::string& path, std::string& content, uint64_t maxSize = UINT64_MAX);

// The reason of a failed read in the system's words (EINVAL: the name is no regular file).
std::string ReadFailureReason(int error);

// How a replacement went.
enum class FileReplaceResult {
  kDone,
  kCannotCreate,  // the file is not a writable regular file (or a link of another user), or no
                  // file can be made where it lies
  kWriteFailed,   // writing or syncing failed, or the disk had no room for the new content
};

// What kind of file is replaced.
enum class FileKind {
  // The player's settings: flushed to the disk before they count as written, and, where a new
  // file could not keep the owner of a file the player may write, rewritten where it lies.
  kKept,
  // A file the game makes again at every start from another (wallpaper.bmp): not synced, and its
  // name always replaced, never written through a link nor in place over a file.
  kMadeAgain,
};

// A file being replaced. The new content is written into a temporary file beside the old one,
// which takes the old one's place only when the replacement is committed; until then, and for
// good when it is not, the old file stays as it was (the temporary file is removed when the
// replacement is dropped). While it lives, the writer holds a lock on its temporary file, so a
// later start can tell a temporary file left by a writer that was killed from one still in use.
//
// Who may replace what:
// - the player's own file that the player may not write is never replaced;
// - another user's file that the player may write (FileKind::kKept) is rewritten where it lies
//   when the new file could not be that user's, so that it keeps its owner (a file in a sticky
//   folder, a file of another player in a shared folder) or when the folder takes no new file at
//   all: the new content over the old, padded with blank lines to the old length, flushed, then
//   cut to its length and flushed again, so a crash never leaves it empty. Where a temporary file
//   could be made, the old file is only touched once the new content is whole there;
// - another user's file that the player may not write, in a folder that lets the player replace
//   it (writable, not sticky), is replaced, its group and mode kept; a sticky folder keeps it its
//   owner's, and the reason says whose it is.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Starts replacing `path` with a file of `size` bytes, whose room on the disk is taken now.
  FileReplaceResult Begin(const std::string& path, uint64_t size, FileKind kind);
  // Writes bytes of the new content at `offset` (in any order); false when the write failed.
  bool Write(uint64_t offset, const void* data, std::size_t size);
  // The new file takes the old one's place.
  FileReplaceResult Commit();

  // After a failure: why, in the system's words, and whether the disk had no room.
  const std::string& Reason() const { return reason_; }
  bool NoRoom() const { return noRoom_; }

 private:
  FileReplaceResult BeginKept(const struct stat& folder);
  FileReplaceResult BeginMadeAgain(const struct stat& folder);
  FileReplaceResult MakeTemporary(bool hasOld, const struct stat& old);
  FileReplaceResult FinishInPlace();
  // Records the reason of a failure: `reason`, or the system's for errno.
  FileReplaceResult Fail(FileReplaceResult result, const std::string& reason = {});
  void Drop();

  FileKind kind_ = FileKind::kKept;
  uint64_t size_ = 0;
  int folder_ = -1;  // the folder of the file replaced (a followed link's target's folder)
  std::string name_;
  int old_ = -1;  // the old file, open for writing, when there is one
  uint64_t oldSize_ = 0;
  int temp_ = -1;  // the temporary file, locked, when there is one
  std::string tempName_;
  bool inPlace_ = false;  // the old file is rewritten where it lies
  std::string staged_;    // in place with no temporary file: the new content, put over the old in one write
  bool failed_ = false;
  std::string reason_;
  bool noRoom_ = false;
};

// Replaces the file at `path` whole with the pieces of content given, in their order; on a
// failure `reason` says why.
FileReplaceResult ReplaceFileWhole(const std::string& path, std::initializer_list<std::string_view> pieces, FileKind kind,
                                   std::string& reason);
template <typename Pieces>
FileReplaceResult ReplaceFileWhole(const std::string& path, const Pieces& pieces, FileKind kind, std::string& reason);

// Removes the file named `path` (a link itself, not what it names); false with errno when it cannot.
bool RemoveFile(const std::string& path);

// Removes the temporary files that replacements of `path` left beside it and that no live writer
// holds (a start or save that was killed half-way). Files that cannot be checked stay.
void RemoveLeftoverTemporaries(const std::string& path);

// --- implementation of the template -------------------------------------------------------------

namespace files_detail {
FileReplaceResult ReplaceWith(const std::string& path, const std::string_view* pieces, std::size_t count,
                              FileKind kind, std::string& reason);
}

template <typename Pieces>
FileReplaceResult ReplaceFileWhole(const std::string& path, const Pieces& pieces, FileKind kind, std::string& reason) {
  return files_detail::ReplaceWith(path, pieces.data(), pieces.size(), kind, reason);
}

}  // namespace brastelon
