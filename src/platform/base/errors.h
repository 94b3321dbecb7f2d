#pragma once
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace brastelon {

// A failure of a platform operation, carrying the exact message shown to the player and, where
// the system refused something, its reason in the system's words ("No space left on device"),
// which the dialog adds after the message.
class PlatformError : public std::runtime_error {
 public:
  explicit PlatformError(const std::string& message, std::string reason = {})
      : std::runtime_error(message), reason_(std::move(reason)) {}
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// The system's reason for an error number, as PlatformError carries it.
inline std::string SystemReason(int error) { return std::strerror(error); }

// printf-style formatting of a message (the game's messages hold %s and %d).
template <typename... Args>
std::string Format(const char* fmt, Args... args) {
  int n = std::snprintf(nullptr, 0, fmt, args...);
  std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(s.data(), s.size() + 1, fmt, args...);
  return s;
}

}  // namespace brastelon
