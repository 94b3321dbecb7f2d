// The rules between the player's devices and the game: which keys of a
// keyboard layout are the key table's letters.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_labels.h"

namespace brastelon {
namespace {

// --- keys by their label -----------------------------------------------------------------

// A key's place, named by what a US keyboard prints there; places without a
// letter or digit on a US keyboard by their symbol.
constexpr int At(char usLabel) { return int(usLabel); }
constexpr int AtSymbol(char symbol) { return 1000 + int(symbol); }

LabelledKey Letter(char usLabel, char32_t label) { return {At(usLabel), char32_t(usLabel), label}; }
LabelledKey Symbol(char symbol, char32_t label) { return {AtSymbol(symbol), 0, label}; }

struct Layout {
  const char* name;
  std::vector<LabelledKey> keys;
};

// The parts of real layouts that tell the rule apart, as SDL reports them:
// letters in lower case, the label of the key without shift.
const Layout kUs{"us",
                 {Letter('W', U'w'), Letter('A', U'a'), Letter('S', U's'), Letter('D', U'd'), Letter('Q', U'q'),
                  Letter('Z', U'z'), Letter('M', U'm'), Letter('1', U'1'), Symbol(';', U';')}};
const Layout kFrench{"fr",  // AZERTY: A and Q, W and Z change places, M lies right of L; the digits need shift
                     {Letter('W', U'z'), Letter('A', U'q'), Letter('S', U's'), Letter('D', U'd'), Letter('Q', U'a'),
                      Letter('Z', U'w'), Letter('M', U','), Letter('1', U'&'), Symbol(';', U'm')}};
const Layout kRussian{"ru",  // Cyrillic letters on every letter key
                      {Letter('W', U'ц'), Letter('A', U'ф'), Letter('S', U'ы'), Letter('D', U'в'), Letter('Q', U'й'),
                       Letter('Z', U'я'), Letter('M', U'ь'), Letter('1', U'1'), Symbol(';', U'ж')}};
const Layout kUpperCase{"upper case labels", {Letter('W', U'Z'), Letter('Z', U'W')}};
const Layout kNone{"no keys", {}};

TEST(KeysByLabel, LettersFollowTheLayoutsLabelsAndUsPlacesWhereTheLabelIsNoLatinLetter) {
  struct Case {
    const Layout* layout;
    uint32_t vk;
    std::vector<int> places;
  };
  const Case cases[] = {
      {&kUs, 'W', {At('W')}},
      {&kUs, 'A', {At('A')}},
      {&kUs, 'M', {At('M')}},
      {&kUs, '1', {At('1')}},
      {&kFrench, 'W', {At('Z')}},  // the key labelled W
      {&kFrench, 'Z', {At('W')}},
      {&kFrench, 'A', {At('Q')}},
      {&kFrench, 'Q', {At('A')}},
      {&kFrench, 'S', {At('S')}},
      {&kFrench, 'D', {At('D')}},
      {&kFrench, 'M', {AtSymbol(';')}},  // and not the comma key at M's US place as well
      {&kFrench, '1', {At('1')}},        // labelled '&': its US place
      {&kRussian, 'W', {At('W')}},
      {&kRussian, 'A', {At('A')}},
      {&kRussian, 'S', {At('S')}},
      {&kRussian, 'D', {At('D')}},
      {&kRussian, 'M', {At('M')}},
      {&kUpperCase, 'W', {At('Z')}},
      {&kUpperCase, 'Z', {At('W')}},
      {&kNone, 'W', {}},
      {&kUs, 'X', {}},     // a letter no key has
      {&kUs, 0x20, {}},    // Space is found by its place elsewhere
      {&kUs, 0x0D, {}},
      {&kRussian, ';', {}},
  };
  for (const Case& c : cases) {
    const LetterKeys keys(c.layout->keys);
    EXPECT_EQ(keys.Places(c.vk), c.places) << c.layout->name << ": " << char(c.vk);
  }
}

TEST(KeysByLabel, ALatinLabelOnAnyPlaceTakesTheLetterFromItsUsPlace) {
  // A layout with an accented letter at Q's US place and Q right of L: Q is the
  // key labelled Q alone, and the accented key is no letter of the table; two
  // keys labelled with one letter both hold it down.
  const LetterKeys keys(std::vector<LabelledKey>{Letter('Q', U'é'), Symbol(';', U'q'), Letter('W', U'w'),
                                                 Symbol('[', U'w')});
  EXPECT_EQ(keys.Places('Q'), std::vector<int>{AtSymbol(';')});
  EXPECT_EQ(keys.Places('W'), (std::vector<int>{At('W'), AtSymbol('[')}));
}

}  // namespace
}  // namespace brastelon
