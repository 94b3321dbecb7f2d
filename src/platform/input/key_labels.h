#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace brastelon {

// One key of the keyboard as the current layout labels it.
struct LabelledKey {
  int Place = 0;          // the key's place on the keyboard
  char32_t UsLabel = 0;   // the letter or digit a US keyboard has there ('A'..'Z', '0'..'9'), else 0
  char32_t Label = 0;     // the character the layout gives the key without shift, else 0
};

// Which keys hold down the key table's letters and digits on a layout, as
// their virtual-key codes do: a key labelled with a Latin letter or a digit
// is that letter or digit wherever the layout puts it (on a French keyboard
// the key labelled W is W); a key labelled otherwise (Cyrillic, Greek, a
// symbol) is the letter or digit of its place on a US keyboard, unless
// another key of the layout is labelled with that one (on a Russian
// keyboard the key at W's place is W).
class LetterKeys {
 public:
  LetterKeys() = default;  // no key at all
  explicit LetterKeys(std::span<const LabelledKey> keyboard);

  // The places holding down the letter or digit of this virtual-key code
  // ('A'..'Z', '0'..'9'); none for any other code.
  const std::vector<int>& Places(uint32_t vk) const;

  // Whether the code is a letter's or a digit's.
  static bool LetterOrDigit(uint32_t vk) { return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'); }

 private:
  std::array<std::vector<int>, 36> places_;  // 'A'..'Z', then '0'..'9'
};

}  // namespace brastelon
