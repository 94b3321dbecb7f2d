#pragma once
// Files read and replaced whole: the settings file, the wallpaper and the match background. Each
// caller turns a failure into its own message.
#include <cstddef>
#include <string>

namespace brastelon {

// How ReadFileWhole went.
enum class FileReadResult {
  kRead,
  kMissing,     // no file by that name
  kUnreadable,  // there is one, but it could not be opened or read (no permission, a folder,
                // a read error)
};

// Reads the file at `path` whole into `content`, which holds nothing unless it was read.
FileReadResult ReadFileWhole(const std::string& path, std::string& content);

// How ReplaceFileWhole went.
enum class FileReplaceResult {
  kDone,
  kCannotCreate,  // the file exists but is not writable, or the temporary file could not be
                  // made, or the rename failed
  kWriteFailed,   // writing, syncing or closing the temporary file failed, or the disk had no
                  // room to make it (disk full)
};

// Replaces the file at `path` whole with `size` bytes from `data`: writes a temporary file beside
// it, syncs it, and renames it over the old file (keeping the old file's permission bits; a new
// file gets 0666 less the umask). A symbolic link is followed, so the file it names is replaced.
// On any failure the old file is untouched and the temporary file removed. In a folder that takes
// no new file (no permission to make one; a full disk is not such a folder), a writable file is
// rewritten where it lies instead (and there, only there, a save cut short by a crash or a full
// disk can leave it incomplete).
FileReplaceResult ReplaceFileWhole(const std::string& path, const void* data, std::size_t size);

}  // namespace brastelon
