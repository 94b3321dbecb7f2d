// The rules between the player's devices and the game: which keys of a
// keyboard layout are the key table's letters, which button presses make
// clicks on the picture, and where the pointer stands in the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/click_rule.h"
#include "platform/input/key_labels.h"
#include "platform/input/picture_pointer.h"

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

// --- clicks ------------------------------------------------------------------------------

struct Step {
  enum Kind { Press, Release, Elsewhere } kind;
  ClickRule::Button button = ClickRule::Left;
  uint32_t t = 0;
  double x = 100, y = 210;
  bool onPicture = true;
};

Step Down(uint32_t t, double x = 100, double y = 210, bool onPicture = true) {
  return {Step::Press, ClickRule::Left, t, x, y, onPicture};
}
Step Up(bool onPicture = true) { return {Step::Release, ClickRule::Left, 0, 0, 0, onPicture}; }
Step RightDown(uint32_t t) { return {Step::Press, ClickRule::Other, t}; }
Step RightUp() { return {Step::Release, ClickRule::Other}; }
Step OnAnotherWindow() { return {Step::Elsewhere}; }

// The clicks that a run of presses and releases makes: one letter per
// release, C for a click, - for none.
std::string Clicks(const std::vector<Step>& steps, uint32_t doubleClickMs = 500) {
  ClickRule rule;
  rule.DoubleClickMs = doubleClickMs;
  std::string out;
  for (const Step& s : steps) switch (s.kind) {
      case Step::Press: rule.Press(s.button, s.t, s.x, s.y, s.onPicture); break;
      case Step::Release: out += rule.Release(s.button, s.onPicture) ? 'C' : '-'; break;
      case Step::Elsewhere: rule.Forget(); break;
    }
  return out;
}

TEST(Clicks, TheSecondPressOfADoubleClickIsNoClick) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string clicks;
    uint32_t doubleClickMs = 500;
  };
  const Case cases[] = {
      {"one click", {Down(0), Up()}, "C"},
      {"a double click", {Down(0), Up(), Down(150), Up()}, "C-"},
      {"a third press is a click again", {Down(0), Up(), Down(150), Up(), Down(300), Up()}, "C-C"},
      {"and a fourth the next double click", {Down(0), Up(), Down(100), Up(), Down(200), Up(), Down(300), Up()},
       "C-C-"},
      {"2 pixels away across and down", {Down(0), Up(), Down(100, 102, 212), Up()}, "C-"},
      {"2 pixels away the other way", {Down(0), Up(), Down(100, 98, 208), Up()}, "C-"},
      {"more than 2 pixels across", {Down(0), Up(), Down(100, 102.5, 210), Up()}, "CC"},
      {"more than 2 pixels down", {Down(0), Up(), Down(100, 100, 207), Up()}, "CC"},
      {"at the end of the double-click time", {Down(0), Up(), Down(500), Up()}, "C-"},
      {"after it", {Down(0), Up(), Down(501), Up()}, "CC"},
      {"a shorter time of the system", {Down(0), Up(), Down(250), Up()}, "CC", 200},
      {"the clock wrapping round", {Down(0xFFFFFF00u), Up(), Down(0x10), Up()}, "C-"},
      {"another button between", {Down(0), Up(), RightDown(50), RightUp(), Down(100), Up()}, "C-C"},
      {"other buttons make no click", {RightDown(0), RightUp()}, "-"},
      {"held across another button", {Down(0), RightDown(50), RightUp(), Up()}, "-C"},
  };
  for (const Case& c : cases) EXPECT_EQ(Clicks(c.steps, c.doubleClickMs), c.clicks) << c.what;
}

TEST(Clicks, OnlyAPressAndItsReleaseBothOnThePictureMakeAClick) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string clicks;
  };
  const Case cases[] = {
      {"pressed in the bar beside the picture", {Down(0, -3, 210, false), Up()}, "-"},
      {"released in the bar", {Down(0), Up(false)}, "-"},
      {"both in the bar", {Down(0, 700, 210, false), Up(false)}, "-"},
      {"a release without its press", {Up()}, "-"},
      {"pressed over another window", {OnAnotherWindow(), Up()}, "-"},
      {"released over another window", {Down(0), OnAnotherWindow(), Up()}, "-"},
      {"a press after a release elsewhere starts afresh", {Down(0), Up(), OnAnotherWindow(), Down(100), Up()}, "CC"},
      {"one release per press", {Down(0), Up(), Up()}, "C-"},
  };
  for (const Case& c : cases) EXPECT_EQ(Clicks(c.steps), c.clicks) << c.what;
}

TEST(Clicks, DoubleClickTimeFromTheSystemsSettingElseHalfASecond) {
  struct Case {
    const char* setting;
    uint32_t ms;
  };
  for (const Case c : {Case{nullptr, 500}, Case{"", 500}, Case{"250", 250}, Case{"0", 0}, Case{"1200", 1200},
                       Case{"fast", 500}, Case{"300ms", 500}, Case{"-5", 500}, Case{" 300", 500}})
    EXPECT_EQ(DoubleClickMs(c.setting), c.ms) << (c.setting ? c.setting : "none");
}

// --- the pointer over the picture --------------------------------------------------------

TEST(PicturePointer, BesideThePictureThePointerStandsAtItsEdgeAndClicksNothing) {
  struct Case {
    double x, y;
    DisplayMode picture;
    TPoint pixel;
    bool on;
  };
  const Case cases[] = {
      {0, 0, {640, 480}, {0, 0}, true},
      {639.9, 479.9, {640, 480}, {639, 479}, true},
      {100.5, 210.7, {640, 480}, {100, 210}, true},
      {-0.1, 210, {640, 480}, {0, 210}, false},  // the bar left of the picture
      {640, 210, {640, 480}, {639, 210}, false},
      {-106.7, 210, {640, 480}, {0, 210}, false},
      {100, -1, {640, 480}, {100, 0}, false},
      {100, 480, {640, 480}, {100, 479}, false},
      {799, 599, {640, 480}, {639, 479}, false},  // a pointer kept from 800x600, brought onto 640x480
      {799, 599, {800, 600}, {799, 599}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PicturePixel(c.x, c.y, c.picture), c.pixel) << c.x << "," << c.y;
    EXPECT_EQ(OnPicture(c.x, c.y, c.picture), c.on) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace brastelon
