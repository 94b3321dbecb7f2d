/*
 * Pulls interleaved stereo samples from the stored callback and classifies their peaks by side.
 */
#include "support/speakers.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace brastelon::testing {

Level PlayOut(Speakers& speakers, std::size_t frames) {
  std::vector<std::int16_t> out(2 * frames);
  speakers.fill(out.data(), frames);
  Level level;
  for (std::size_t i = 0; i < frames; ++i) {
    // Widening to int first lets -32768 become 32768.
    level.left = std::max(level.left, std::abs(int(out[2 * i])));
    level.right = std::max(level.right, std::abs(int(out[2 * i + 1])));
  }
  return level;
}

char Side(Level heard) {
  if (heard.left == 0 && heard.right == 0) return '-';
  if (heard.left == heard.right) return 'C';
  // With 1000 on the left, the right must stay below 10.
  if (heard.right < heard.left / 100) return 'L';
  if (heard.left < heard.right / 100) return 'R';
  return '?';
}

}  // namespace brastelon::testing
