/*
 * Reduces typed match codes to the one plain form in which new ones are made, and groups or hashes
 * that form.
 */
#include "net/MatchCode.h"

#include <cstring>

namespace brastelon {

std::optional<std::string> PlainMatchCode(std::string_view typed) {
  std::string plain;
  for (char c : typed) {
    if (c == '-' || c == ' ') continue;  // between the groups
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // strchr also finds the terminating zero, so a typed NUL needs its own test; a tenth letter is
    // refused here.
    if (c == '\0' || !std::strchr(kCodeLetters, c) || plain.size() == kCodeLength) return std::nullopt;
    plain.push_back(c);
  }
  if (plain.size() != kCodeLength) return std::nullopt;
  return plain;
}

std::string ShownMatchCode(const std::string& plain) {
  std::string shown;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (i > 0 && i % 3 == 0) shown.push_back('-');
    shown.push_back(plain[i]);
  }
  return shown;
}

std::string NewMatchCode(const std::function<uint32_t(uint32_t)>& uniform) {
  std::string plain;
  // The remainder keeps the index within the 32 letters whatever uniform returns.
  for (std::size_t i = 0; i < kCodeLength; ++i) plain.push_back(kCodeLetters[uniform(32) % 32]);
  return plain;
}

uint32_t MatchCodeMark(const std::string& plain) {
  uint32_t h = 0x811c9dc5u;  // FNV-1a
  for (char c : plain) {
    // Unsigned, so the mark is the same where char is signed.
    h ^= uint8_t(c);
    h *= 0x01000193u;
  }
  return h;
}

}  // namespace brastelon
