/*
 * Sorts the keyboard's keys into 36 lists in two passes: first by label, then by US place for the
 * letters and digits that no label claimed.
 */
#include "platform/input/key_labels.h"

namespace brastelon {

namespace {

// The virtual-key code that a Latin letter or a digit names, else 0.
uint32_t CodeOf(char32_t c) {
  if (c >= U'a' && c <= U'z') return uint32_t(c - U'a' + U'A');
  if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return uint32_t(c);
  return 0;
}

// Only for codes that LetterOrDigit accepts: 'A' gives 0, 'Z' 25, '0' 26, '9' 35.
int Slot(uint32_t vk) { return vk <= '9' ? int(vk - '0') + 26 : int(vk - 'A'); }

}  // namespace

LetterKeys::LetterKeys(std::span<const LabelledKey> keyboard) {
  bool labelled[36] = {};
  for (const LabelledKey& key : keyboard)
    if (const uint32_t vk = CodeOf(key.Label)) {
      places_[Slot(vk)].push_back(key.Place);
      labelled[Slot(vk)] = true;
    }
  // Must follow the whole first pass, since a key later in the list may still claim the code by
  // its label.
  for (const LabelledKey& key : keyboard) {
    const uint32_t us = CodeOf(key.UsLabel);
    if (us && !CodeOf(key.Label) && !labelled[Slot(us)]) places_[Slot(us)].push_back(key.Place);
  }
}

const std::vector<int>& LetterKeys::Places(uint32_t vk) const {
  static const std::vector<int> none;
  return LetterOrDigit(vk) ? places_[Slot(vk)] : none;
}

}  // namespace brastelon
