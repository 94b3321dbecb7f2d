#pragma once
#include <cstdio>
#include <stdexcept>
#include <string>

namespace brastelon {

// A failure of a platform operation, carrying the exact message shown to the player.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// printf-style formatting of a message (the game's messages hold %s and %d).
template <typename... Args>
std::string Format(const char* fmt, Args... args) {
  int n = std::snprintf(nullptr, 0, fmt, args...);
  std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(s.data(), s.size() + 1, fmt, args...);
  return s;
}

}  // namespace brastelon
