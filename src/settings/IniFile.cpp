#include "settings/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/names.h"

namespace brastelon {

// --- integer text -----------------------------------------------------------------------------

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int32_t> ParseIntegerText(std::string_view text) {
  std::string replaced;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    replaced = "$";
    replaced.append(text.substr(2));
    text = replaced;
  }
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::string_view rest = text.substr(i);
  if (rest.empty()) return std::nullopt;

  std::size_t prefix = 0;
  if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X') {
    prefix = 1;
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    prefix = 2;
  }
  if (prefix > 0) {
    const std::string_view digits = rest.substr(prefix);
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
      const int d = HexDigitValue(c);
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<uint64_t>(d);
      if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }

  bool negative = false;
  std::string_view digits = rest;
  if (digits[0] == '+' || digits[0] == '-') {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  int64_t value = 0;
  for (char c : digits) {
    if (!IsDecimalDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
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

}  // namespace

namespace {

// A folder that takes no new file (its owner's choice) still lets a writable file in it be
// written: then the file is rewritten where it lies, flushed to disk before it counts as saved.
FileReplaceResult RewriteInPlace(const std::string& target, const void* data, std::size_t size) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return FileReplaceResult::kCannotCreate;
  bool written = WriteAll(fd, static_cast<const unsigned char*>(data), size);
  written = ::fsync(fd) == 0 && written;
  written = ::close(fd) == 0 && written;
  return written ? FileReplaceResult::kDone : FileReplaceResult::kWriteFailed;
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

  bool written = WriteAll(fd, static_cast<const unsigned char*>(data), size);
  written = ::fsync(fd) == 0 && written;
  written = ::close(fd) == 0 && written;
  if (!written) {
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

// --- the INI file -----------------------------------------------------------------------------

namespace {

constexpr std::size_t kMaxValueLength = 2047;

enum class ReadOutcome { kRead, kMissing, kUnreadable };

ReadOutcome ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadOutcome::kMissing : ReadOutcome::kUnreadable;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return ReadOutcome::kUnreadable;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadOutcome::kRead;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One line of the file: [begin, textEnd) is its text, [textEnd, end) its line break (CR LF or LF;
// empty for a last line without one).
struct Line {
  std::size_t begin;
  std::size_t textEnd;
  std::size_t end;
};

std::vector<Line> SplitLines(const std::string& content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    const std::size_t lf = content.find('\n', pos);
    if (lf == std::string::npos) {
      lines.push_back({pos, content.size(), content.size()});
      break;
    }
    const std::size_t textEnd = lf > pos && content[lf - 1] == '\r' ? lf - 1 : lf;
    lines.push_back({pos, textEnd, lf + 1});
    pos = lf + 1;
  }
  return lines;
}

// Where a key stands in the file, as far as it was found.
struct Location {
  bool sectionFound = false;
  std::size_t lastLineOfSection = 0;  // index of the section's last non-blank line
  bool keyFound = false;
  std::size_t valueBegin = 0;  // byte offsets of the text after the key's '='
  std::size_t valueEnd = 0;
};

Location Find(const std::string& content, const std::vector<Line>& lines, std::string_view section,
              std::string_view key) {
  Location where;
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text(content.data() + lines[i].begin, lines[i].textEnd - lines[i].begin);
    const std::string_view trimmed = Trim(text);
    if (!trimmed.empty() && trimmed.front() == '[') {
      if (inSection) break;  // the end of the wanted section
      const std::size_t close = trimmed.find(']');
      const std::string_view name =
          Trim(trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      if (!where.sectionFound && SameNameIgnoringCase(name, section)) {
        where.sectionFound = true;
        where.lastLineOfSection = i;
        inSection = true;
      }
      continue;
    }
    if (!inSection || trimmed.empty()) continue;
    where.lastLineOfSection = i;
    if (where.keyFound || trimmed.front() == ';') continue;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || !SameNameIgnoringCase(Trim(text.substr(0, equals)), key)) continue;
    where.keyFound = true;
    where.valueBegin = lines[i].begin + equals + 1;
    where.valueEnd = lines[i].textEnd;
  }
  return where;
}

std::string EntryLine(std::string_view key, std::string_view value) {
  std::string line(key);
  line += '=';
  line += value;
  line += "\r\n";
  return line;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  std::string content;
  if (ReadWholeFile(fileName_, content) != ReadOutcome::kRead) return std::string(def);
  const std::vector<Line> lines = SplitLines(content);
  const Location where = Find(content, lines, section, key);
  if (!where.keyFound) return std::string(def);
  const std::string_view value =
      Trim(std::string_view(content).substr(where.valueBegin, where.valueEnd - where.valueBegin));
  return std::string(value.substr(0, kMaxValueLength));
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  return ParseIntegerText(ReadString(section, key, "")).value_or(def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // A line break would end the entry early and make the rest a line of its own.
  value = value.substr(0, value.find_first_of("\r\n"));

  std::string content;
  if (ReadWholeFile(fileName_, content) == ReadOutcome::kUnreadable) {
    // Rewriting a file we cannot read would lose what it holds.
    throw PlatformError(Format("Unable to write to %s", fileName_.c_str()));
  }
  const std::vector<Line> lines = SplitLines(content);
  const Location where = Find(content, lines, section, key);
  if (where.keyFound) {
    content.replace(where.valueBegin, where.valueEnd - where.valueBegin, value);
  } else if (where.sectionFound) {
    const Line& last = lines[where.lastLineOfSection];
    std::string insert = last.textEnd == last.end ? "\r\n" : "";
    insert += EntryLine(key, value);
    content.insert(last.end, insert);
  } else {
    if (!content.empty() && content.back() != '\n') content += "\r\n";
    content += '[';
    content += section;
    content += "]\r\n";
    content += EntryLine(key, value);
  }
  if (ReplaceFileWhole(fileName_, content.data(), content.size()) != FileReplaceResult::kDone) {
    throw PlatformError(Format("Unable to write to %s", fileName_.c_str()));
  }
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

}  // namespace brastelon
