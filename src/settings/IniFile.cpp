#include "settings/IniFile.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "platform/base/errors.h"
#include "platform/files/files.h"
#include "platform/base/names.h"
#include "platform/base/messages.h"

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
  // "0x1F" becomes "$1F" here. A bare "0x" is too short and fails below for want of digits; "
  // 0x1F" starts with a space, so its prefix is only recognised after the spaces are skipped.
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
      // Checked after each digit, so value stays far below 64 bits however long the text is.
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
  // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not. The sum
  // is kept positive in 64 bits, where both limits fit.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  int64_t value = 0;
  for (char c : digits) {
    if (!IsDecimalDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// --- the INI file -----------------------------------------------------------------------------

namespace {

constexpr std::size_t kMaxValueLength = 2047;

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

// For "a=1\r\nb" from 0 the text ends at 3 and the next line begins at 5. Only a last line without
// a break has textEnd equal to end, which UpdateFile relies on.
Line LineAt(const std::string& content, std::size_t begin) {
  const std::size_t at = content.find('\n', begin);
  if (at == std::string::npos) return {begin, content.size(), content.size()};
  const std::size_t textEnd = at > begin && content[at - 1] == '\r' ? at - 1 : at;
  return {begin, textEnd, at + 1};
}

std::string_view TextOf(const std::string& content, const Line& line) {
  return std::string_view(content.data() + line.begin, line.textEnd - line.begin);
}

std::string EntryLine(std::string_view key, std::string_view value) {
  std::string line(key);
  line += '=';
  line += value;
  line += "\r\n";
  return line;
}

// Trimmed before it is cut, so leading blanks do not count towards the limit. Pending values pass
// through here as well, so they read the same before and after a save.
std::string_view AsRead(std::string_view value) { return Trim(value).substr(0, kMaxValueLength); }

// The length of the UTF-8 byte-order mark at the start of the file, when it has one.
std::size_t MarkSize(std::string_view content) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  return content.substr(0, kMark.size()) == kMark ? kMark.size() : 0;
}

}  // namespace

// Where a key stands in the file, as far as it was found.
struct TIniFile::Location {
  bool sectionFound = false;
  Line lastLineOfSection{};  // the section's last line that is not blank
  bool keyFound = false;
  std::size_t valueBegin = 0;  // byte offsets of the text after the key's '='
  std::size_t valueEnd = 0;
};

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

void TIniFile::Load() const {
  if (loaded_) return;
  loaded_ = true;
  lines_.clear();
  const FileReadResult read = fileName_.empty() ? FileReadResult::kMissing : ReadFileWhole(fileName_, content_, UINT32_MAX);
  readable_ = read != FileReadResult::kUnreadable;
  if (!readable_) readReason_ = "it cannot be read: " + ReadFailureReason(errno);
  // Only lines that hold something are kept track of: a file of blank lines costs its bytes alone.
  // An editor's UTF-8 byte-order mark before the first line is no part of it; it stays in the copy,
  // so a save keeps it.
  for (std::size_t pos = MarkSize(content_); pos < content_.size();) {
    const Line line = LineAt(content_, pos);
    if (!Trim(TextOf(content_, line)).empty()) lines_.push_back(static_cast<uint32_t>(line.begin));
    pos = line.end;
  }
}

// Scans the first section of that name and stops at the next header. Offsets in the result refer
// to content_ and hold only until it is reloaded or cleared.
TIniFile::Location TIniFile::Find(std::string_view section, std::string_view key) const {
  Load();
  Location where;
  bool inSection = false;
  for (const uint32_t begin : lines_) {
    const Line line = LineAt(content_, begin);
    const std::string_view text = TextOf(content_, line);
    const std::string_view trimmed = Trim(text);
    // front() needs a text that is not empty; lines_ holds no blank lines, so there is one.
    if (trimmed.front() == '[') {
      if (inSection) break;  // the end of the wanted section
      const std::size_t close = trimmed.find(']');
      // For "[options]" the bracket is at 8 and the 7 characters from 1 are the name. Without a
      // closing bracket the rest of the line is the name.
      const std::string_view name =
          Trim(trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      if (!where.sectionFound && SameNameIgnoringCase(name, section)) {
        where.sectionFound = true;
        where.lastLineOfSection = line;
        inSection = true;
      }
      continue;
    }
    if (!inSection) continue;
    where.lastLineOfSection = line;
    // Comments and further lines still move lastLineOfSection on, so a new entry goes below them;
    // a second line with the same key is passed over.
    if (where.keyFound || trimmed.front() == ';') continue;
    // Searched in the untrimmed text, so that the position can be added to line.begin even when
    // the line is indented.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    if (!SameNameIgnoringCase(Trim(text.substr(0, equals)), key)) continue;
    where.keyFound = true;
    where.valueBegin = line.begin + equals + 1;
    where.valueEnd = line.textEnd;
  }
  return where;
}

const TIniFile::Change* TIniFile::Changed(std::string_view section, std::string_view key) const {
  for (const Change& change : changes_)
    if (SameNameIgnoringCase(change.section, section) && SameNameIgnoringCase(change.key, key)) return &change;
  return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  // A pending change hides the file's entry, even when the value written is empty.
  if (const Change* change = Changed(section, key)) return std::string(AsRead(change->value));
  const Location where = Find(section, key);
  if (!where.keyFound) return std::string(def);
  return std::string(AsRead(std::string_view(content_).substr(where.valueBegin, where.valueEnd - where.valueBegin)));
}

// A value that is no integer gives def, just as an absent key does; so "yes" read by ReadBool
// gives its default.
int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  return ParseIntegerText(ReadString(section, key, "")).value_or(def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // A line break would end the entry early and make the rest a line of its own.
  value = value.substr(0, value.find_first_of("\r\n"));
  // A key written again keeps its place in the queue and only takes the new value, so UpdateFile
  // never meets two changes for one key.
  for (Change& change : changes_) {
    if (SameNameIgnoringCase(change.section, section) && SameNameIgnoringCase(change.key, key)) {
      change.value = value;
      return;
    }
  }
  changes_.push_back({std::string(section), std::string(key), std::string(value)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::UpdateFile() {
  if (changes_.empty()) return;
  Load();
  // Rewriting a file we cannot read would lose what it holds.
  if (!readable_) throw PlatformError(Format(messages::kUnableToWrite, fileName_.c_str()), readReason_);

  // What goes where: a new value in place of an old one, new entries after the last line of
  // their section, new sections at the end, each in the order first written.
  struct Edit {
    std::size_t from, to;  // the old bytes replaced ([from, from) for an insertion)
    bool insertion;        // after a value replaced at the same place
    std::string text;
  };
  std::vector<Edit> edits;
  std::vector<std::pair<std::string, std::string>> newSections;  // name, entries
  for (const Change& change : changes_) {
    const Location where = Find(change.section, change.key);
    if (where.keyFound) {
      edits.push_back({where.valueBegin, where.valueEnd, false, change.value});
    } else if (where.sectionFound) {
      const Line& last = where.lastLineOfSection;
      auto same = std::find_if(edits.begin(), edits.end(), [&](const Edit& e) { return e.insertion && e.from == last.end; });
      if (same == edits.end()) {
        edits.push_back({last.end, last.end, true, last.textEnd == last.end ? "\r\n" : ""});
        same = edits.end() - 1;
      }
      same->text += EntryLine(change.key, change.value);
    } else {
      auto section = std::find_if(newSections.begin(), newSections.end(),
                                  [&](const auto& s) { return SameNameIgnoringCase(s.first, change.section); });
      if (section == newSections.end()) {
        newSections.push_back({change.section, ""});
        section = newSections.end() - 1;
      }
      section->second += EntryLine(change.key, change.value);
    }
  }
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.from != b.from ? a.from < b.from : !a.insertion && b.insertion; });

  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  char last = content_.size() == MarkSize(content_) ? '\n' : content_.back();
  for (const Edit& edit : edits) {
    pieces.push_back(std::string_view(content_).substr(at, edit.from - at));
    pieces.push_back(edit.text);
    at = edit.to;
    if (edit.to == content_.size() && !edit.text.empty()) last = edit.text.back();
  }
  pieces.push_back(std::string_view(content_).substr(at));
  std::string tail;
  for (const auto& [name, entries] : newSections) {
    if (last != '\n') tail += "\r\n";
    tail += '[' + name + "]\r\n" + entries;
    last = '\n';
  }
  pieces.push_back(tail);

  std::string reason;
  if (ReplaceFileWhole(fileName_, pieces, FileKind::kKept, reason) != FileReplaceResult::kDone) {
    throw PlatformError(Format(messages::kUnableToWrite, fileName_.c_str()), reason);
  }
  // The file now holds the changes; a later read takes them from it.
  changes_.clear();
  loaded_ = false;
  content_.clear();
  content_.shrink_to_fit();
  lines_.clear();
  lines_.shrink_to_fit();
}

}  // namespace brastelon
