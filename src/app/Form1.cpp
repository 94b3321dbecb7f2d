#include "app/Form1.h"

#include <exception>
#include <future>
#include <optional>
#include <system_error>
#include <utility>

#include "app/FormDescription.h"
#include "match/MatchFrame.h"
#include "platform/base/errors.h"
#include "platform/base/messages.h"
#include "platform/files/files.h"
#include "menus/Menus.h"
#include "settings/Settings.h"
#include "settings/Wallpaper.h"

namespace brastelon {

namespace {

// The largest display the game sets up.
constexpr int kLargestDisplayWidth = 800;
constexpr int kLargestDisplayHeight = 600;

// The work of steps 1 and 3 with the files, which needs no screen: the conversion, then the
// background read back from wallpaper.bmp; each step's error kept for its own place.
struct BackgroundWork {
  std::exception_ptr Converting;
  std::exception_ptr Reading;
  std::optional<Picture> Converted;  // the background made without the file
  TPictureCollectionItem Read;       // or read back from it
};

BackgroundWork MakeBackground(const GameFiles& files, bool lowColourScreen) {
  BackgroundWork work;
  try {
    work.Converted = ConvertWallpaper(files, lowColourScreen, kLargestDisplayWidth, kLargestDisplayHeight);
  } catch (...) {
    work.Converting = std::current_exception();
    return work;
  }
  if (work.Converted) return work;
  try {
    work.Read.LoadPictureFromFile(files.Converted, kLargestDisplayWidth, kLargestDisplayHeight);
  } catch (...) {
    work.Reading = std::current_exception();
  }
  return work;
}

}  // namespace

TForm1::TForm1(FormEnvironment environment)
    : DXSound1(std::move(environment.Audio)),
      DXWaveList1(DXSound1),
      DXInput1(environment.Input),
      DXDraw1(environment.Screen, DXImageList1),
      Application(environment.Application),
      Random(environment.Random),
      Files(std::move(environment.Files)),
      DesktopBitsPerPixel(environment.DesktopBitsPerPixel),
      readDesktopBitsPerPixel_(std::move(environment.ReadDesktopBitsPerPixel)) {
  LoadStoredImages(DXImageList1);
  LoadStoredWaves(DXWaveList1);
  Timer.Interval = 33;
  Timer.Enabled = true;
  Timer.ActiveOnly = true;
  Timer.OnTimer = [this](int lagCount) { DispatchTimer(lagCount); };
}

TForm1::~TForm1() {
  DXDraw1.Finalize();
  DXSound1.Finalize();
}

bool TForm1::Load(uint32_t nowMs) {
  // The timer first: its first interval runs while the devices open and FormCreate works.
  Timer.Start(nowMs);
  DXInput1.Open();
  DXSound1.Initialize();  // its own failures other than a missing device escape the form's creation
  // What saves killed half-way left behind: temporary files that no live writer holds (not in a
  // folder the game does not use).
  if (Files.SettingsRefusal.empty()) RemoveLeftoverTemporaries(Files.Settings);
  if (Files.ConvertedRefusal.empty()) RemoveLeftoverTemporaries(Files.Converted);
  try {
    FormCreate();
    return true;
  } catch (const std::exception& e) {
    Application.ShowException(e);
    return false;
  }
}

void TForm1::FormCreate() {
  GameState& S = State;
  // The files' work of steps 1 and 3 needs no screen. Where the screen's depth is still to be
  // learned (which starts SDL's video, the longest part of the start) and the folder takes the
  // conversion, it runs meanwhile on a thread, for a screen of more than 256 colours (nearly
  // every one); a screen of fewer has it done again below. Its errors wait for their steps.
  std::future<BackgroundWork> ahead;
  if (readDesktopBitsPerPixel_ && Files.ConvertedRefusal.empty()) {
    try {
      ahead = std::async(std::launch::async, MakeBackground, std::cref(Files), false);
    } catch (const std::system_error&) {  // no thread to be had: done in its turn
    }
  }
  // The screen's depth as the program started, before the display changes anything.
  if (readDesktopBitsPerPixel_) DesktopBitsPerPixel = std::exchange(readDesktopBitsPerPixel_, nullptr)();
  const bool lowColourScreen = DesktopBitsPerPixel <= 8;
  // 1. The player's picture becomes wallpaper.bmp (or, where there can be none, the background).
  // The 8-bit colour picture is for a screen that ran at 256 colours or fewer when the program
  // started. A folder refused for the conversion is said, and the start goes on.
  if (!Files.ConvertedRefusal.empty() && Files.ConvertedRefusal != kUnknownHome) {
    Application.ShowMessageText(Format(messages::kCannotCreateFile, Files.Converted.c_str()), Files.ConvertedRefusal);
  }
  const bool madeAhead = ahead.valid();
  BackgroundWork background = madeAhead ? ahead.get() : BackgroundWork{};
  if (!madeAhead || lowColourScreen) background = MakeBackground(Files, lowColourScreen);
  if (background.Converting) std::rethrow_exception(background.Converting);
  // 2. The title names the program and captions its dialogs.
  Application.Title = "Brastelon";
  // 3. The match background, before the display turns pictures into surfaces. It is drawn
  // unscaled from the top-left corner, so what lies beyond the largest display is never shown.
  auto& fon = DXImageList1.Items.Find("game_fon");
  if (background.Converted) {
    fon.Picture = std::move(*background.Converted);
  } else {
    if (background.Reading) std::rethrow_exception(background.Reading);
    fon.Picture = std::move(background.Read.Picture);
  }
  // 4. The settings choose the display size.
  LoadSettings(*this);
  // 5. The display.
  DXDraw1.Initialize();
  // 6.
  Random.Randomize();
  // 7.
  S.GameScreen = kMainMenuScreen;
  S.VolumeBar.Left = kVolumeBarLeft;
  S.VolumeBar.Top = kVolumeBarTop;
  S.VolumeBar.Bottom = kVolumeBarBottom;
  S.PortraitVel = {2, 2};
  S.Ball.Serve = 2;
  // 8.-9. Both paddles centred vertically, each half taken separately; the ball rests on the right
  // paddle: the first serve leaves from there.
  const MatchState start = StartingMatch(SizesOf(*this));
  S.Player1 = start.Player1;
  S.Player2 = start.Player2;
  S.Ball = start.Ball;
  // 10. The menus draw their own pointer.
  DXDraw1.SetCursor(-1);
}

void TForm1::TimerTimer(int /*lagCount*/) {
  GameState& S = State;
  // 1. One frame of the screen shown.
  switch (S.GameScreen) {
    case kMatchScreen:
      Timer.Interval = 0;
      MatchFrame(*this);
      break;
    case kMainMenuScreen:
      Timer.Interval = 30;
      MainMenuFrame(*this);
      break;
    case kOptionsScreen:
      OptionsFrame(*this);
      break;
    default:
      break;
  }
  // 2.
  DXInput1.Update();
  // 3. Escape, held, returns to the main menu; leaving the options saves first.
  if (DXInput1.IsHeld(isButton10)) {
    if (S.GameScreen == kOptionsScreen) SaveSettings(*this);
    S.GameScreen = kMainMenuScreen;
  }
  // 4.
  DXDraw1.Flip();
  // 5. A match played from elsewhere is over once the screen leaves it.
  if (Driver && S.GameScreen != kMatchScreen) {
    MatchDriver* driver = Driver;
    Driver = nullptr;
    driver->Left(*this);
  }
}

void TForm1::DXDraw1Click() { MenuClick(*this); }

void TForm1::FormClose() { SaveSettings(*this); }

void TForm1::Close() {
  if (closed_) return;
  // A close whose settings cannot be written still ends, after the dialog.
  closeSaved_ = DispatchClose();
  closed_ = true;
}

void TForm1::DispatchTimer(int lagCount) {
  try {
    TimerTimer(lagCount);
  } catch (const std::exception& e) {
    Application.ShowException(e);
  }
}

void TForm1::DispatchClick() {
  try {
    DXDraw1Click();
  } catch (const std::exception& e) {
    Application.ShowException(e);
  }
}

void TForm1::DispatchWindowError(const std::exception& e) {
  if (closed_) return;  // shown once: the loop ends with this close
  windowFailed_ = true;
  Application.ShowException(e);
  Close();
}

void ShowAt(TForm1& form, int width, int height) {
  TDXDraw& draw = form.DXDraw1;
  if (draw.Display.Width == width && draw.Display.Height == height) return;
  draw.Display.Width = width;
  draw.Display.Height = height;
  draw.Initialize();
}

bool TForm1::DispatchClose() {
  try {
    FormClose();
    return true;
  } catch (const std::exception& e) {
    Application.ShowException(e);
    return false;
  }
}

}  // namespace brastelon
