#pragma once
// Every call by which a replacement changes the disk (making its temporary file, taking room,
// a write, a flush, a cut, the rename) goes through SaveStep, so that a test can stop a save
// right after any one of them, as a kill at that moment would.
#include <cerrno>

namespace brastelon::files_detail {

// Called after each of those calls when set (tests only).
inline void (*afterSaveStep)() = nullptr;

// Returns `result`, the call's, with errno as the call left it.
template <typename Result>
Result SaveStep(Result result) {
  if (afterSaveStep) {
    const int error = errno;
    afterSaveStep();
    errno = error;
  }
  return result;
}

}  // namespace brastelon::files_detail
