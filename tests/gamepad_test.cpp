// Gamepads and joysticks through SDL, as the game's input states read them: virtual devices with
// the vendor and product numbers of real pads, so that SDL's own knowledge of them decides their
// layout. A pad SDL knows is numbered as an Xbox-layout pad (A is button 1, the right stick's click
// button 10), whatever its make; a joystick it does not know keeps its own numbers.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/components/input.h"
#include "platform/input/sdl_input.h"
#include "support/fakes.h"

namespace brastelon {
namespace {

constexpr int kNone = -1;  // a press that holds no state

struct RawPress {
  int button;  // the device's own button number, from 0
  int holds;   // the state it holds, or kNone
};

struct Device {
  const char* name;
  Uint16 vendor, product;
  int axes, buttons, hats;
  std::vector<RawPress> presses;
};

// The raw numbers are those of each pad's Linux driver.
const Device kXbox360{"Microsoft X-Box 360 pad", 0x045e, 0x028e, 6, 11, 1,
                      {{0, isButton1},     // A
                       {1, isButton2},     // B
                       {2, isButton3},     // X
                       {3, isButton4},     // Y
                       {4, isButton5},     // left shoulder
                       {5, isButton6},     // right shoulder
                       {6, isButton7},     // Back
                       {7, isButton8},     // Start
                       {8, kNone},         // the guide button
                       {9, isButton9},     // left stick
                       {10, isButton10}}};  // right stick: Escape
const Device kDualShock4{"Sony Interactive Entertainment Wireless Controller", 0x054c, 0x05c4, 6, 13, 1,
                         {{0, isButton1},     // cross, where A is
                          {1, isButton2},     // circle, where B is
                          {3, isButton3},     // square, where X is
                          {2, isButton4},     // triangle, where Y is
                          {4, isButton5},     // L1
                          {5, isButton6},     // R1
                          {6, kNone},         // L2 (its trigger axis is what counts)
                          {8, isButton7},     // Share, where Back is
                          {9, isButton8},     // Options, where Start is
                          {10, kNone},        // the PS button
                          {11, isButton9},    // L3
                          {12, isButton10}}};  // R3: Escape
const Device kUnknownStick{"Brastelon Test Flight Stick", 0x1209, 0x0001, 3, 12, 0,
                           {{0, isButton1}, {4, isButton5}, {9, isButton10}, {10, isButton11}, {11, isButton12}}};

// A fixture with SDL's joysticks started, virtual devices attached to them and the game's input
// reading them through the real SdlInput.
class Gamepads : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }
  void TearDown() override {
    for (SDL_Joystick* hand : hands_) SDL_JoystickClose(hand);
    hands_.clear();
    states_.reset();
    input_.reset();
    // Every start of the subsystems ends here, and the virtual devices with them.
    while (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    while (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    unsetenv("SDL_GAMECONTROLLERCONFIG");
  }

  // Plugs the device in; returns the handle its buttons and axes are moved by.
  SDL_Joystick* Attach(const Device& d) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;  // what it is, SDL finds out
    desc.naxes = Uint16(d.axes);
    desc.nbuttons = Uint16(d.buttons);
    desc.nhats = Uint16(d.hats);
    desc.vendor_id = d.vendor;
    desc.product_id = d.product;
    desc.name = d.name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* hand = SDL_JoystickOpen(index);
    EXPECT_NE(hand, nullptr) << SDL_GetError();
    hands_.push_back(hand);
    return hand;
  }
  void Detach(SDL_Joystick* hand) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(hand);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
      }
    }
    std::erase(hands_, hand);
    SDL_JoystickClose(hand);
  }

  // The game's input, started as the game starts it.
  void OpenInput() {
    input_ = std::make_unique<SdlInput>(screen_);
    input_->Open();
    states_ = std::make_unique<TDXInput>(*input_);
  }
  // The events of plugging in and out, handed to the input as the message loop hands them.
  void DeliverEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) input_->HandleEvent(e);
  }
  // The states held after an update, by number; "" when none.
  std::string Held() {
    states_->Update();
    std::string held;
    for (int s = 0; s < kInputStateCount; ++s)
      if (states_->IsHeld(TDXInputState(s))) held += (held.empty() ? "" : " ") + StateName(s);
    return held;
  }
  static std::string StateName(int s) {
    static const char* const kDirections[] = {"Up", "Down", "Left", "Right"};
    return s < 4 ? kDirections[s] : "Button" + std::to_string(s - isButton1 + 1);
  }

  // The button presses and stick pushes of a device, one at a time.
  void ExpectLayout(SDL_Joystick* hand, const Device& d) {
    SCOPED_TRACE(d.name);
    EXPECT_EQ(Held(), "");
    for (const RawPress& p : d.presses) {
      SDL_JoystickSetVirtualButton(hand, p.button, SDL_PRESSED);
      EXPECT_EQ(Held(), p.holds == kNone ? "" : StateName(p.holds)) << "raw button " << p.button;
      SDL_JoystickSetVirtualButton(hand, p.button, SDL_RELEASED);
    }
    // The stick: a third of the way is within the dead zone, three quarters is beyond it.
    struct Push {
      int axis, value;
      const char* holds;
    };
    for (const Push& push : {Push{0, -32767 / 3, ""}, Push{0, -32767 * 3 / 4, "Left"}, Push{0, 32767 * 3 / 4, "Right"},
                             Push{1, -32767 * 3 / 4, "Up"}, Push{1, 32767 / 3, ""}, Push{1, 32767 * 3 / 4, "Down"}}) {
      SDL_JoystickSetVirtualAxis(hand, push.axis, Sint16(push.value));
      EXPECT_EQ(Held(), push.holds) << "axis " << push.axis << " at " << push.value;
      SDL_JoystickSetVirtualAxis(hand, push.axis, 0);
    }
    EXPECT_EQ(Held(), "");
  }

  testing::FakeScreen screen_;
  std::unique_ptr<SdlInput> input_;
  std::unique_ptr<TDXInput> states_;
  std::vector<SDL_Joystick*> hands_;
};

// The mapping SDL's database holds for a real device, given to a virtual one (whose bus and
// version tell it apart from every real device).
void GiveDatabaseMapping(SDL_Joystick* hand, const char* realGuid) {
  char* known = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(realGuid));
  ASSERT_NE(known, nullptr) << "SDL's database has no mapping for " << realGuid;
  std::string mapping = known;
  SDL_free(known);
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(hand), guid, sizeof guid);
  mapping.replace(0, mapping.find(','), guid);
  ASSERT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
}

TEST_F(Gamepads, AnXbox360PadIsNumberedAsAlways) {
  SDL_Joystick* pad = Attach(kXbox360);
  OpenInput();
  ASSERT_TRUE(SDL_IsGameController(0)) << "SDL does not know the pad";
  ExpectLayout(pad, kXbox360);
}

TEST_F(Gamepads, ADualShock4IsNumberedAsAnXboxPad) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  SDL_Joystick* pad = Attach(kDualShock4);
  // The pad on USB under Linux's own driver, as SDL's database lists it.
  GiveDatabaseMapping(pad, "030000004c050000c405000011810000");
  OpenInput();
  ExpectLayout(pad, kDualShock4);
}

TEST_F(Gamepads, AnUnknownStickKeepsItsOwnNumbers) {
  SDL_Joystick* stick = Attach(kUnknownStick);
  OpenInput();
  ASSERT_FALSE(SDL_IsGameController(0));
  ExpectLayout(stick, kUnknownStick);
  SDL_JoystickSetVirtualAxis(stick, 2, 32767);  // Z holds nothing
  EXPECT_EQ(Held(), "");
}

TEST_F(Gamepads, TheDPadSteersLikeTheStick) {
  SDL_Joystick* pad = Attach(kXbox360);
  OpenInput();
  struct Hat {
    Uint8 value;
    const char* holds;
  };
  for (const Hat& hat : {Hat{SDL_HAT_LEFT, "Left"}, Hat{SDL_HAT_RIGHT, "Right"}, Hat{SDL_HAT_UP, "Up"},
                         Hat{SDL_HAT_DOWN, "Down"}, Hat{SDL_HAT_LEFTUP, "Up Left"}, Hat{SDL_HAT_RIGHTDOWN, "Down Right"}}) {
    SDL_JoystickSetVirtualHat(pad, 0, hat.value);
    EXPECT_EQ(Held(), hat.holds) << "hat " << int(hat.value);
  }
  // The D-pad pushes all the way, over a stick held the other way.
  SDL_JoystickSetVirtualAxis(pad, 0, 32767);
  SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_LEFT);
  EXPECT_EQ(Held(), "Left");
  SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_CENTERED);
  EXPECT_EQ(Held(), "Right");
}

TEST_F(Gamepads, MappingsOfTheEnvironmentAreHonoured) {
  // A player's own mapping for the stick: its button 5 as A, its axes swapped. SDL reads the
  // environment when its joysticks start, as the game's do at its start.
  char guid[33];
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(Attach(kUnknownStick)), guid, sizeof guid);
  std::string mapping = std::string(guid) + ",Test Stick,a:b5,rightstick:b0,leftx:a1,lefty:a0,";
  mapping.replace(4, 4, "0000");  // a mapping's device carries no checksum of the name
  TearDown();
  setenv("SDL_GAMECONTROLLERCONFIG", mapping.c_str(), 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  SDL_Joystick* stick = Attach(kUnknownStick);
  OpenInput();
  SDL_JoystickSetVirtualButton(stick, 5, SDL_PRESSED);
  EXPECT_EQ(Held(), "Button1");
  SDL_JoystickSetVirtualButton(stick, 5, SDL_RELEASED);
  SDL_JoystickSetVirtualButton(stick, 0, SDL_PRESSED);
  EXPECT_EQ(Held(), "Button10");
  SDL_JoystickSetVirtualButton(stick, 0, SDL_RELEASED);
  SDL_JoystickSetVirtualAxis(stick, 1, -32767);
  EXPECT_EQ(Held(), "Left");
}

TEST_F(Gamepads, FollowThePadsPluggedInAndOut) {
  OpenInput();
  EXPECT_EQ(Held(), "");
  SDL_Joystick* pad = Attach(kXbox360);
  DeliverEvents();
  SDL_JoystickSetVirtualButton(pad, 10, SDL_PRESSED);
  EXPECT_EQ(Held(), "Button10");
  // A second device waits while the first is there.
  SDL_Joystick* stick = Attach(kUnknownStick);
  SDL_JoystickSetVirtualButton(stick, 10, SDL_PRESSED);
  DeliverEvents();
  EXPECT_EQ(Held(), "Button10");
  // The first unplugged: the second is read, by its own numbers.
  Detach(pad);
  DeliverEvents();
  EXPECT_EQ(Held(), "Button11");
  Detach(stick);
  DeliverEvents();
  EXPECT_EQ(Held(), "");
  // Plugged in again, a pad is known again.
  pad = Attach(kXbox360);
  DeliverEvents();
  SDL_JoystickSetVirtualButton(pad, 10, SDL_PRESSED);
  EXPECT_EQ(Held(), "Button10");
}

TEST_F(Gamepads, HoldNothingWhileTheWindowIsNotInFront) {
  SDL_Joystick* pad = Attach(kXbox360);
  OpenInput();
  SDL_JoystickSetVirtualButton(pad, 0, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(pad, 0, -32767);
  EXPECT_EQ(Held(), "Left Button1");
  screen_.IsActive = false;
  EXPECT_EQ(Held(), "");
}

}  // namespace
}  // namespace brastelon
