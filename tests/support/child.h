#pragma once
// Running part of a test in a child process: as an ordinary user where the tests run as root
// (root ignores file modes), under a guard against hanging, with its peak memory measured.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace brastelon::testing {

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process and returns the message of the PlatformError it threw, "" when
// none. With `unprivileged` the child first becomes an ordinary user; nullopt when it cannot.
std::optional<std::string> MessageInChild(bool unprivileged, const std::function<void()>& body);

// Makes `path` belong to the user that MessageInChild runs as.
void HandToChild(const std::string& path);

// A user a child process runs as: its user, its group and its further groups.
struct ChildUser {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

// Whether this process may run children as other users (it runs as root).
bool CanSwitchUsers();

// How a child process went.
struct ChildOutcome {
  std::string said;        // what its body returned
  bool finished = false;   // its body returned (not killed, not crashed, within the guard)
  bool timedOut = false;   // still running when the guard ran out, and ended by it
  long peakResidentKb = 0; // its peak resident memory, as the system counted it
};

// Runs `body` in a child process, as `user` when one is given (only where CanSwitchUsers), and
// ends it when it runs longer than `guardSeconds`.
ChildOutcome RunInChild(const std::function<std::string()>& body, unsigned guardSeconds,
                        const std::optional<ChildUser>& user = std::nullopt);

// Stops a save at every moment a kill could: for each step k = 1, 2, ... of the changes a save
// makes on the disk (see platform/save_steps.h), `prepare` sets the files up, `save` runs in a
// child process (as `user` when given) that ends right after its k-th step as if killed, and
// `check(k, finished)` judges what it left, false to stop there; `finished` is true for the run
// in which the save had fewer than k steps and ran to its end, the last one.
struct StoppedSaves {
  unsigned steps = 0;   // the steps of a whole save
  std::string failure;  // "" when every run went through and every check passed
};
StoppedSaves StopAtEveryStep(const std::function<void()>& prepare, const std::function<void()>& save,
                             const std::function<bool(unsigned step, bool finished)>& check,
                             const std::optional<ChildUser>& user = std::nullopt);

}  // namespace brastelon::testing
