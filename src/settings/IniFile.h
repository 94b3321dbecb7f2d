#pragma once
// The settings file Config.ini: an INI text file with the rules of the Windows private profile
// functions, and the integer text that the game's values are read from.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brastelon {

// The integer text of a value, as read: "0x"/"0X" at the start of a text longer than two
// characters counts as "$"; leading spaces (code 32 only) are skipped; then either an optional
// sign and decimal digits within the signed 32-bit range, or, without a sign, "$", "x", "X",
// "0x" or "0X" and hexadecimal digits fitting 32 bits, taken as a 32-bit pattern (FFFFFFFF is
// -1); nothing may follow the digits. Anything else gives no value (the caller's default).
std::optional<int32_t> ParseIntegerText(std::string_view text);

// One INI file, addressed by its path. Every call reads or rewrites the file itself; nothing is
// cached. Section and key names are matched without regard to (ASCII) letter case.
//
// Reading: a missing or unreadable file, section or key gives the default; a value is read up to
// 2047 characters, with blanks (space, tab) around it removed. Lines starting with ';' are
// comments; the first of duplicate sections or keys counts.
//
// Writing replaces the value of an existing key in place (the text up to and including its '='
// stays), adds a missing key after the last line of its section, a missing section at the end of
// the file, and creates a missing file; every other line keeps its exact bytes. Lines are ended
// with CR LF. Each write replaces the file whole and atomically (a temporary file in the same
// folder, synced, then renamed over the old one, which keeps its permission bits), so an
// interrupted save leaves either the old or the new file. A failure throws
// PlatformError("Unable to write to <path>").
class TIniFile {
 public:
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  // A Boolean is read as an integer with the default 1 or 0; any nonzero integer is true.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // Decimal digits, a minus sign when negative, no plus sign or leading zeros.
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  // "1" for true, "0" for false.
  void WriteBool(std::string_view section, std::string_view key, bool value);

 private:
  std::string fileName_;
};

}  // namespace brastelon
