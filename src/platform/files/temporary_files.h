#pragma once
// The temporary files that replacements write beside the file they replace: their hidden names,
// the lock their writer holds for as long as it lives, and the removal of those left by writers
// that were killed (RemoveLeftoverTemporaries, in files.h).
#include <sys/types.h>

#include <string>

namespace brastelon {

// Makes a new temporary file in `folder`, locked by this writer, with `mode`; its name goes into
// `tempName`. -1 with errno when none can be made.
int CreateTemporary(int folder, const std::string& name, mode_t mode, std::string& tempName);

}  // namespace brastelon
