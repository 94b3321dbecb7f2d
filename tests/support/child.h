#pragma once
// Running part of a test in a child process, as an ordinary user where the
// tests run as root (root ignores file modes).
#include <functional>
#include <optional>
#include <string>

#include <sys/types.h>

namespace brastelon::testing {

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process and returns the message of the PlatformError it threw, "" when
// none. With `unprivileged` the child first becomes an ordinary user; nullopt when it cannot.
std::optional<std::string> MessageInChild(bool unprivileged, const std::function<void()>& body);

// Makes `path` belong to the user that MessageInChild runs as.
void HandToChild(const std::string& path);

}  // namespace brastelon::testing
