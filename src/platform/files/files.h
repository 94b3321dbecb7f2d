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
// - A replaced file keeps its owner, group and mode.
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

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Reads the file at `path` whole into `content`, which holds nothing unless it was read. A file
// larger than `maxSize` counts as unreadable, and nothing of it is read.
FileReadResult ReadFileWhole(const std::string& path, std::string& content, uint64_t maxSize = UINT64_MAX);

// How a replacement went.
enum class FileReplaceResult {
  kDone,
  kCannotCreate,  // the file is not a writable regular file (or a link of another user), or no
                  // file can be made where it lies
  kWriteFailed,   // writing or syncing failed, or the disk had no room for the new content
};

// Whether a replaced file is flushed to the disk before it counts as written. The settings are;
// a file that the game makes again at every start need not be.
enum class Durability { kSynced, kUnsynced };

// A file being replaced. The new content is written into a temporary file beside the old one,
// which takes the old one's place only when the replacement is committed; until then, and for
// good when it is not, the old file stays as it was (the temporary file is removed when the
// replacement is dropped). While it lives, the writer holds a lock on its temporary file, so a
// later start can tell a temporary file left by a writer that was killed from one still in use.
//
// When the new file could not be the old one's owner's (another player's file in a shared
// folder, a file in a sticky folder), or the folder takes no new file at all, the old file is
// rewritten where it lies instead, so that it keeps its owner: the new content over the old,
// padded with blank lines to the old length, flushed, then cut to its length and flushed again
// (durable files), so a crash never leaves it empty. Where a temporary file could be made, the
// old file is only touched once the new content is whole there.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Starts replacing `path` with a file of `size` bytes, whose room on the disk is taken now.
  FileReplaceResult Begin(const std::string& path, uint64_t size, Durability durability);
  // Writes bytes of the new content at `offset` (in any order); false when the write failed.
  bool Write(uint64_t offset, const void* data, std::size_t size);
  // The new file takes the old one's place.
  FileReplaceResult Commit();

 private:
  FileReplaceResult FinishInPlace();
  void Drop();

  Durability durability_ = Durability::kSynced;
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
};

// Replaces the file at `path` whole with the pieces of content given, in their order.
FileReplaceResult ReplaceFileWhole(const std::string& path, std::initializer_list<std::string_view> pieces,
                                   Durability durability);
template <typename Pieces>
FileReplaceResult ReplaceFileWhole(const std::string& path, const Pieces& pieces, Durability durability);

// Removes the temporary files that replacements of `path` left beside it and that no live writer
// holds (a start or save that was killed half-way). Files that cannot be checked stay.
void RemoveLeftoverTemporaries(const std::string& path);

// --- implementation of the template -------------------------------------------------------------

namespace files_detail {
FileReplaceResult ReplaceWith(const std::string& path, const std::string_view* pieces, std::size_t count,
                              Durability durability);
}

template <typename Pieces>
FileReplaceResult ReplaceFileWhole(const std::string& path, const Pieces& pieces, Durability durability) {
  return files_detail::ReplaceWith(path, pieces.data(), pieces.size(), durability);
}

}  // namespace brastelon
