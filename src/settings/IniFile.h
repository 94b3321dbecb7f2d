#pragma once
// The settings file Config.ini: an INI text file with the rules of the Windows private profile
// functions, and the integer text that the game's values are read from.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brastelon {

// The integer text of a value, as read: "0x"/"0X" at the start of a text longer than two
// characters counts as "$"; leading spaces (code 32 only) are skipped; then either an optional
// sign and decimal digits within the signed 32-bit range, or, without a sign, "$", "x", "X",
// "0x" or "0X" and hexadecimal digits fitting 32 bits, taken as a 32-bit pattern (FFFFFFFF is
// -1); nothing may follow the digits. Anything else gives no value (the caller's default).
std::optional<int32_t> ParseIntegerText(std::string_view text);

// One INI file, addressed by its path. The file is read once, when it is first needed; the reads
// and writes below work on that copy, and UpdateFile writes the changes back in one replacement.
// Section and key names are matched without regard to (ASCII) letter case.
//
// Reading: a missing or unreadable file (not a regular file, a link of another user), section or
// key gives the default; a value is read up to 2047 characters, with blanks (space, tab) around
// it removed. A UTF-8 byte-order mark at the start of the file, which some editors put there, is
// no part of its first line (and a save keeps it). Lines starting with ';' are comments; the first of duplicate sections or keys
// counts. The copy costs the file's size and four bytes for each line that is not blank; a file
// of 4 GiB or more, which no settings file can be, counts as unreadable.
//
// Writing replaces the value of an existing key in place (the text up to and including its '='
// stays), adds a missing key after the last line of its section, a missing section at the end of
// the file, and creates a missing file; every other line keeps its exact bytes. Lines are ended
// with CR LF. UpdateFile replaces the file whole and atomically (a temporary file in the same
// folder, synced, then renamed over the old one, which keeps its owner, group and mode; where it
// could not, the file is rewritten where it lies so that a crash never leaves it empty), so an
// interrupted save leaves the old or the new settings. A file that could not be read is not
// written over. A failure throws PlatformError("Unable to write to <path>").
class TIniFile {
 public:
  // A file of no name is none: it reads as missing.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  // A Boolean is read as an integer with the default 1 or 0; any nonzero integer is true.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // A value is one line: it ends at a line break.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Decimal digits, a minus sign when negative, no plus sign or leading zeros.
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  // "1" for true, "0" for false.
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // Writes every change since the file was read into the file, in one replacement.
  void UpdateFile();

 private:
  struct Location;
  struct Change {
    std::string section, key, value;
  };

  void Load() const;
  Location Find(std::string_view section, std::string_view key) const;
  const Change* Changed(std::string_view section, std::string_view key) const;

  std::string fileName_;
  // The copy of the file, read on first use.
  mutable bool loaded_ = false;
  mutable bool readable_ = true;
  mutable std::string readReason_;  // why not
  mutable std::string content_;
  mutable std::vector<uint32_t> lines_;  // where each line that is not blank begins
  std::vector<Change> changes_;             // one for each key written, in the order first written
};

}  // namespace brastelon
