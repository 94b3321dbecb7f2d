#include "settings/IniFile.h"

#include <climits>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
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
    if (equals == std::string_view::npos) continue;
    if (!SameNameIgnoringCase(Trim(text.substr(0, equals)), key)) continue;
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
  if (ReadFileWhole(fileName_, content) != FileReadResult::kRead) return std::string(def);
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
  if (ReadFileWhole(fileName_, content) == FileReadResult::kUnreadable) {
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
