/*
 * Runs pieces of a test in forked children and brings back what they said through a pipe. Each
 * child works on a copy of the test's memory, so only the text written to the pipe, the exit
 * status and changes on disk reach the parent. StopAtEveryStep builds on RunInChild: it repeats a
 * save in fresh children, each ended one step later than the last, until one save runs to its end.
 */
#include "support/child.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/base/errors.h"
#include "platform/files/save_steps.h"

namespace brastelon::testing {

std::optional<std::string> MessageInChild(bool unprivileged, const std::function<void()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    // Groups and group id go first: once setuid has given up root, they can no longer be changed.
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      // A mark that the parent turns into nullopt, distinct from "" for a body that threw nothing.
      out = "\x01";
    } else {
      try {
        body();
      } catch (const PlatformError& e) {
        out = e.what();
      } catch (...) {
        out = "unexpected exception";
      }
    }
    [[maybe_unused]] const ssize_t n = ::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  // The parent had to close its own write end first, or the read would never see the end of the
  // pipe.
  std::string message;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  if (message == "\x01") return std::nullopt;
  return message;
}

// Without root the child keeps the test's own user, so there is nothing to hand over.
void HandToChild(const std::string& path) {
  if (::geteuid() == 0 && ::chown(path.c_str(), kNobody, kNobody) != 0)
    throw std::runtime_error("cannot hand " + path + " to the child");
}

bool CanSwitchUsers() { return ::geteuid() == 0; }

ChildOutcome RunInChild(const std::function<std::string()>& body, unsigned guardSeconds,
                        const std::optional<ChildUser>& user) {
  ChildOutcome outcome;
  int fds[2];
  if (::pipe(fds) != 0) return outcome;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    if (user && (::setgroups(user->groups.size(), user->groups.data()) != 0 || ::setgid(user->gid) != 0 ||
                 ::setuid(user->uid) != 0)) {
      ::_exit(3);
    }
    ::alarm(guardSeconds);  // the guard: ends the child when it has not ended in time
    try {
      out = body();
    } catch (const std::exception& e) {
      // The child still exits with 0 after an exception, so `finished` stays true and only the
      // text tells.
      out = std::string("unexpected exception: ") + e.what();
    }
    [[maybe_unused]] const ssize_t n = ::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return outcome;
  }
  // Reading comes before waiting: a child with more to say than the pipe holds would otherwise
  // block forever.
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) outcome.said.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  outcome.peakResidentKb = usage.ru_maxrss;
  outcome.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // The guard's alarm has no handler here, so SIGALRM ends the child and shows as its signal.
  outcome.timedOut = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
  return outcome;
}

namespace {

unsigned stepsLeft = 0;  // in a child of StopAtEveryStep: the steps its save may still make

void CountStep() {
  // Exits with 0 and writes nothing, which the parent reads as a planned stop.
  if (--stepsLeft == 0) ::_exit(0);  // as a kill would: no destructor runs, the locks go
}

}  // namespace

// A save of 3 steps is stopped after steps 1, 2 and 3; the run for step 4 finishes, and 3 is
// returned.
StoppedSaves StopAtEveryStep(const std::function<void()>& prepare, const std::function<void()>& save,
                             const std::function<bool(unsigned step, bool finished)>& check,
                             const std::optional<ChildUser>& user) {
  constexpr unsigned kGuardSeconds = 120, kMostSteps = 10000;
  for (unsigned step = 1; step <= kMostSteps; ++step) {
    prepare();
    const ChildOutcome outcome = RunInChild(
        [&] {
          stepsLeft = step;
          files_detail::afterSaveStep = CountStep;
          save();
          files_detail::afterSaveStep = nullptr;
          return std::string("finished");
        },
        kGuardSeconds, user);
    if (!outcome.finished || (!outcome.said.empty() && outcome.said != "finished")) {
      return {step, "the save stopped after step " + std::to_string(step) + " failed: " + outcome.said};
    }
    const bool finished = outcome.said == "finished";
    if (!check(step, finished)) return {step, "the check after step " + std::to_string(step) + " failed"};
    if (finished) return {step - 1, ""};
  }
  return {kMostSteps, "a save of more than " + std::to_string(kMostSteps) + " steps"};
}

}  // namespace brastelon::testing
