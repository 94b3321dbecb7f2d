// Faults of the machine around the game: no sound device, a joystick plugged in and pulled out
// while the game runs, a full disk under the settings file and the wallpaper, a picture that
// asks the decoder for more memory than it may take.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/Replay.h"
#include "platform/system/application.h"
#include "platform/base/errors.h"
#include "platform/system/event_loop.h"
#include "platform/components/sound.h"
#include "settings/IniFile.h"
#include "settings/Wallpaper.h"
#include "support/child.h"
#include "support/game.h"

namespace brastelon {
namespace {

using testing::Game;
using testing::GameOptions;
using testing::MessageInChild;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;
namespace vk = testing::vk;

// An environment variable set for one scope, restored after it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// --- no sound device -----------------------------------------------------------------

TEST(NoSoundDevice, TheGameStartsAndPlaysSilently) {
  struct Case {
    const char* driver;
    const char* diskFile;  // for SDL's disk driver: a file that cannot be made
  };
  for (const Case c : {Case{"nowhere", nullptr}, Case{"disk", "/nonexistent-folder/mix.raw"}}) {
    SCOPED_TRACE(c.driver);
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
    std::optional<ScopedEnv> file;
    if (c.diskFile) file.emplace("SDL_DISKAUDIOFILE", c.diskFile);

    ::testing::internal::CaptureStderr();
    GameOptions options;
    options.audio = std::make_unique<SdlAudioOutput>();
    Game g(std::move(options));
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(g.Started);
    EXPECT_TRUE(g.Dialogs.empty());
    EXPECT_FALSE(g.Form->DXSound1.Initialized());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "nothing of the failed device is kept";
    EXPECT_NE(said.find("DirectSound cannot be initialized"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    // A one-player rally: the serve, and the computer's return sounds the knock, silently.
    g.S().GameScreen = kMatchScreen;
    g.S().PlayMode = 0;
    g.S().Ball.Serve = 1;
    g.Frame();
    g.Hold({vk::Space});
    g.Frame();
    g.Release();
    ASSERT_EQ(g.S().Ball.VX, 10);
    for (int frames = 0; g.S().Ball.VX > 0 && frames < 100; ++frames) g.Frame();
    EXPECT_EQ(g.S().Ball.VX, -10) << "returned by the computer";
    EXPECT_EQ(g.Form->DXWaveList1.Items.Find("boom").VoiceCount(), 0u);
    EXPECT_TRUE(g.Dialogs.empty());
  }
}

// --- joystick hot-plug ---------------------------------------------------------------

constexpr int16_t kPastHalf = 19661;  // 60 % of the way
constexpr int16_t kAThird = 10923;

// The real program's pieces on SDL's dummy video: the platform's window, keyboard and
// joystick, the form over them, and the message loop that the program runs.
class RunningGame {
  // SDL first: it outlives everything that uses it.
  SdlPlatform platform_;
  TempFolder folder_;
  TApplication application_;
  testing::ScriptedRandom random_;
  int frames_ = 0;

 public:
  std::vector<std::string> dialogs;
  std::unique_ptr<TForm1> form;
  bool started = false;

  RunningGame() {
    testing::WriteJpeg(folder_ / "wallpaper.jpg", 32, 24, [](int, int) { return testing::Rgb{10, 20, 30}; });
    application_.ShowDialog = [this](const std::string&, const std::string& text) { dialogs.push_back(text); };
    form = std::make_unique<TForm1>(FormEnvironment{application_, platform_.GetPresenter(), platform_.GetInput(),
                                                    std::make_unique<testing::NoAudio>(), random_, GameFiles::BesideProgram(folder_.Path()), 24});
    started = form->Load(SdlPlatform::Milliseconds());
    auto fire = form->Timer.OnTimer;
    form->Timer.OnTimer = [this, fire](int lag) {
      fire(lag);
      ++frames_;
    };
  }

  // Runs the message loop, hot-plug events included, until `n` more frames have been drawn.
  void Frames(int n) {
    const int until = frames_ + n;
    int passes = 0;
    MessageLoopHandlers h;
    h.Click = [this] { form->DispatchClick(); };
    h.CloseRequest = [this] { form->Close(); };
    h.Idle = [this, &passes](uint32_t now, bool active) {
      ++passes;
      form->Idle(now, active);
    };
    // Never a wait for a message alone: a test that goes wrong ends instead of hanging.
    h.WaitMs = [this](uint32_t now, bool active) { return std::max(form->Timer.WaitMs(now, active), 0); };
    h.Terminated = [&] { return frames_ >= until || passes > 1000 * n || form->Closed(); };
    platform_.RunMessageLoop(h);
    ASSERT_GE(frames_, until) << "the timer stopped firing";
  }

  // Runs the message loop with these handlers, the form's own where they leave one unset.
  void Loop(MessageLoopHandlers h) {
    if (!h.Idle) h.Idle = [this](uint32_t now, bool active) { form->Idle(now, active); };
    if (!h.WaitMs) h.WaitMs = [this](uint32_t now, bool active) { return std::max(form->Timer.WaitMs(now, active), 0); };
    if (!h.Terminated) h.Terminated = [this] { return form->Closed(); };
    platform_.RunMessageLoop(h);
  }
  const TempFolder& Folder() const { return folder_; }

  // The four directions and Escape's state, as the last frame read them.
  std::string Held() const {
    std::string held;
    for (auto [state, name] : {std::pair{isUp, "up "}, {isDown, "down "}, {isLeft, "left "}, {isRight, "right "},
                               {isButton10, "escape "}})
      if (form->DXInput1.IsHeld(state)) held += name;
    return held;
  }
};

// An error out of the handling of a window's event (here a close request
// standing in for the display made again after a device reset, which cannot be
// made to fail on SDL's dummy video) does not leave the message loop: it is
// shown once, the settings are written, and the game ends as failed.
TEST(WindowErrors, AreShownOnceAndEndTheGameWithItsSettingsWritten) {
  RunningGame game;
  ASSERT_TRUE(game.started);
  game.Frames(2);
  game.form->State.VolumeBar.Right = 500;
  MessageLoopHandlers h;
  h.CloseRequest = [] { throw PlatformError("Primary Surface cannot be made"); };
  h.Failed = [&](const std::exception& e) { game.form->DispatchWindowError(e); };
  for (int i = 0; i < 2; ++i) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
  game.Loop(h);
  EXPECT_EQ(game.dialogs, std::vector<std::string>{"Primary Surface cannot be made."});
  EXPECT_TRUE(game.form->Closed());
  EXPECT_FALSE(game.form->EndedWell());
  EXPECT_NE(ReadFile(game.Folder() / "Config.ini").find("v_right=500\r\n"), std::string::npos);
}

// A virtual joystick of two axes and twelve buttons, and the handle that moves it: a plain stick
// of no known make, so its buttons keep their own numbers.
class VirtualStick {
 public:
  VirtualStick() {
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 12, 0);
    if (index_ >= 0) handle_ = SDL_JoystickOpen(index_);
  }
  ~VirtualStick() { Unplug(); }
  VirtualStick(const VirtualStick&) = delete;
  VirtualStick& operator=(const VirtualStick&) = delete;

  bool Ready() const { return handle_ != nullptr; }
  void Axes(int16_t x, int16_t y) {
    SDL_JoystickSetVirtualAxis(handle_, 0, x);
    SDL_JoystickSetVirtualAxis(handle_, 1, y);
  }
  void Button(int number, bool down) { SDL_JoystickSetVirtualButton(handle_, number - 1, down ? 1 : 0); }
  // Pulled out while the game holds it open.
  void Unplug() {
    if (handle_) SDL_JoystickClose(handle_);
    handle_ = nullptr;
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    index_ = -1;
  }

 private:
  int index_ = -1;
  SDL_Joystick* handle_ = nullptr;
};

TEST(JoystickHotPlug, PluggedInFeedsTheStatesAndPulledOutClearsThem) {
  RunningGame game;
  ASSERT_TRUE(game.started);
  GameState& S = game.form->State;
  S.GameScreen = kMatchScreen;
  S.PlayMode = 1;  // the right paddle is the stick's
  game.Frames(1);
  EXPECT_EQ(game.Held(), "");

  auto stick = std::make_unique<VirtualStick>();
  ASSERT_TRUE(stick->Ready()) << SDL_GetError();
  struct Case {
    int16_t x, y;
    const char* held;
    int paddleStep;  // the right paddle's vertical move per frame
  };
  const Case cases[] = {
      {0, kPastHalf, "down ", 5},  {0, -kPastHalf, "up ", -5},  {0, kAThird, "", 0},
      {0, -kAThird, "", 0},        {kPastHalf, 0, "right ", 0}, {-kPastHalf, 0, "left ", 0},
      {kAThird, -kAThird, "", 0},  {32767, -32768, "up right ", -5}, {0, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stick at " << c.x << ", " << c.y);
    stick->Axes(c.x, c.y);
    game.Frames(1);
    EXPECT_EQ(game.Held(), c.held);
    const int32_t before = S.Player2.Y;
    game.Frames(1);
    EXPECT_EQ(S.Player2.Y - before, c.paddleStep);
  }

  // Button 10 is Escape: it leaves the match.
  stick->Button(10, true);
  game.Frames(1);
  EXPECT_EQ(game.Held(), "escape ");
  EXPECT_EQ(S.GameScreen, kMainMenuScreen);
  stick->Button(10, false);
  game.Frames(1);
  EXPECT_EQ(game.Held(), "");

  // Pulled out with the stick down and button 10 held: nothing stays held, nothing is said.
  S.GameScreen = kMatchScreen;
  stick->Axes(0, kPastHalf);
  stick->Button(10, true);
  game.Frames(1);
  EXPECT_EQ(game.Held(), "down escape ");
  S.GameScreen = kMatchScreen;
  ::testing::internal::CaptureStderr();
  stick.reset();
  game.Frames(2);
  const int32_t still = S.Player2.Y;
  game.Frames(2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(game.Held(), "");
  EXPECT_EQ(S.Player2.Y, still);
  EXPECT_EQ(S.GameScreen, kMatchScreen);
  EXPECT_TRUE(game.dialogs.empty());

  // Plugged in again while the game runs: taken up at once.
  VirtualStick again;
  ASSERT_TRUE(again.Ready()) << SDL_GetError();
  again.Axes(0, -kPastHalf);
  game.Frames(1);
  EXPECT_EQ(game.Held(), "up ");
}

// --- full disk -----------------------------------------------------------------------

// The settings written at close on a disk that takes no more bytes: the message, and the old
// file as it was.
TEST(DiskFull, ClosingWithTheSettingsBeyondTheFileSizeLimitKeepsTheOldFile) {
  const std::string old = "[options]\r\nresolution=1\r\nvolume=-200\r\nv_right=500\r\n3d_sound=0\r\n";
  Game g(GameOptions{old});
  ASSERT_TRUE(g.Started);
  const auto message = MessageInChild(false, [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, 16};  // fewer bytes than any settings file
    ::setrlimit(RLIMIT_FSIZE, &limit);
    g.Form->FormClose();
  });
  ASSERT_TRUE(message);
  EXPECT_EQ(*message, "Unable to write to " + g.Folder.Path() + "Config.ini");
  EXPECT_EQ(ReadFile(g.Folder / "Config.ini"), old);
  EXPECT_EQ(FolderNames(g.Folder.Path()), (std::vector<std::string>{"Config.ini", "wallpaper.bmp", "wallpaper.jpg"}));
}

void WriteText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
}

// Why a test that mounts a file system of its own skips where MountTinyFileSystem fails.
std::string CannotMount(const std::string& what) {
  if (::geteuid() != 0) return "needs root (or a user namespace, which a chroot does not give) to mount " + what;
  return "no " + what + " can be mounted here (mount namespaces refused even to root)";
}

// In a child process: a file system of its own of 64 KiB and `inodes` files at most on
// `folder`, seen by that child alone (in a mount namespace of its own, and a user namespace where
// the child lacks the right).
bool MountTinyFileSystem(const std::string& folder, int inodes) {
  if (::unshare(CLONE_NEWNS) != 0) {
    const std::string uid = std::to_string(::geteuid()), gid = std::to_string(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    WriteText("/proc/self/setgroups", "deny");
    WriteText("/proc/self/uid_map", "0 " + uid + " 1");
    WriteText("/proc/self/gid_map", "0 " + gid + " 1");
  }
  const std::string options = "size=64k,nr_inodes=" + std::to_string(inodes);
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("brastelon-test", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Takes every free byte of the file system that `folder` is, then, with `everyFile`, every
// free file too.
void FillUp(const std::string& folder, bool everyFile) {
  const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  static const char block[4096] = {};
  while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
  }
  if (fd >= 0) ::close(fd);
  for (int i = 0; everyFile; ++i) {
    const int more = ::open((folder + "/filler" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (more < 0) break;
    ::close(more);
  }
}

// A file system with no space left, and one with no file left either: each file's message with
// the system's reason, no temporary file beside it, and the old settings unchanged. The old
// wallpaper.bmp is removed for the new one to have its room (nothing is lost: the picture stays),
// which here is still too little.
TEST(DiskFull, AFullFileSystemSaysWhyKeepsTheOldSettingsAndLeavesNoTemporary) {
  TempFolder outside;
  testing::WriteJpeg(outside / "wallpaper.jpg", 64, 48, [](int x, int y) { return testing::Rgb{uint8_t(x), uint8_t(y), 9}; });
  const std::string folder = outside / "full";
  std::filesystem::create_directory(folder);
  const std::string kNoFileSystem = "no file system of our own";

  struct Case {
    const char* name;
    bool everyFile;  // no file can be made either
    std::string old;
    std::function<void(const std::string& path)> write;
    std::string message;  // as the dialog says it, with <path> for the file's path
    bool oldKept;
  };
  const auto saveSettings = [](const std::string& path) {
    TIniFile ini(path);
    ini.WriteInteger("options", "resolution", 0);
    ini.UpdateFile();
  };
  const auto convert = [&](const std::string& path) { ConvertJpegToBmp(outside / "wallpaper.jpg", path, false); };
  const std::string oldSettings = "[options]\r\nresolution=1\r\n", oldBmp = "BM an older wallpaper";
  // A recording: the old replay beside it stays whole, and the message says the new one is not there.
  const std::string oldReplay = ReplayLog("test", 640, 480).Bytes();
  const auto saveReplay = [](const std::string& path) {
    ReplayLog log("test", 800, 600);
    log.Seeded(5);
    for (int f = 0; f < 2000; ++f) log.Frame(800, 600, 0, InputStates{uint64_t(f)});
    if (const std::string error = SaveReplay(path, log); !error.empty()) throw PlatformError(error);
  };
  const std::string replayNotWritten = "The replay cannot be written to <path>: writing it failed. (No space left on device)";
  const Case cases[] = {
      {"Config.ini", false, oldSettings, saveSettings, "Unable to write to <path>. (No space left on device)", true},
      {"Config.ini", true, oldSettings, saveSettings, "Unable to write to <path>. (No space left on device)", true},
      {"wallpaper.bmp", false, oldBmp, convert, "Stream write error. (No space left on device)", false},
      {"wallpaper.bmp", true, oldBmp, convert, "Stream write error. (No space left on device)", false},
      {"diverged.replay", false, oldReplay, saveReplay, replayNotWritten, true},
      {"diverged.replay", true, oldReplay, saveReplay, replayNotWritten, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << (c.everyFile ? ", no file left" : ", no byte left"));
    const std::string path = folder + "/" + c.name;
    const auto message = MessageInChild(false, [&] {
      if (!MountTinyFileSystem(folder, 64)) throw PlatformError(kNoFileSystem);
      WriteFile(path, c.old);
      FillUp(folder, c.everyFile);
      std::string said;
      try {
        c.write(path);
      } catch (const PlatformError& e) {
        said = ErrorDialogText(e.what(), e.Reason());
      }
      // What the folder holds afterwards is seen in here alone.
      std::vector<std::string> names = FolderNames(folder);
      std::erase_if(names, [](const std::string& name) { return name.rfind("filler", 0) == 0; });
      if (c.oldKept && ReadFile(path) != c.old) said += " / the old file changed";
      if (names != (c.oldKept ? std::vector<std::string>{c.name} : std::vector<std::string>{})) {
        said += " / other files in the folder";
      }
      throw PlatformError(said);
    });
    ASSERT_TRUE(message);
    if (*message == kNoFileSystem) GTEST_SKIP() << CannotMount("a small file system");
    std::string expected = c.message;
    if (const auto at = expected.find("<path>"); at != std::string::npos) expected.replace(at, 6, path);
    EXPECT_EQ(*message, expected);
  }
}

// A read-only file system and a folder removed while the game runs: each file's message with the
// system's reason, and nothing changed.
TEST(FileSystemFaults, AReadOnlyFileSystemOrARemovedFolderSaysWhy) {
  TempFolder outside;
  testing::WriteJpeg(outside / "wallpaper.jpg", 64, 48, [](int x, int y) { return testing::Rgb{uint8_t(x), uint8_t(y), 9}; });
  const std::string folder = outside / "game";
  std::filesystem::create_directory(folder);
  const auto saveSettings = [](const std::string& path) {
    TIniFile ini(path);
    ini.WriteInteger("options", "resolution", 0);
    ini.UpdateFile();
  };
  const auto convert = [&](const std::string& path) { ConvertJpegToBmp(outside / "wallpaper.jpg", path, false); };
  struct Case {
    const char* name;
    bool readOnly;  // else the folder is removed
    std::function<void(const std::string& path)> write;
    std::string message;  // with <path> for the file's path
  };
  const Case cases[] = {
      {"Config.ini", true, saveSettings, "Unable to write to <path>. (Read-only file system)"},
      {"wallpaper.bmp", true, convert, "Cannot create file <path>. (Read-only file system)"},
      {"Config.ini", false, saveSettings, "Unable to write to <path>. (No such file or directory)"},
      {"wallpaper.bmp", false, convert, "Cannot create file <path>. (No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << (c.readOnly ? " on a read-only file system" : " in a removed folder"));
    const std::string old = "old content\r\n";
    const std::string path = (c.readOnly ? folder : folder + "/removed") + "/" + c.name;
    const auto message = MessageInChild(false, [&] {
      std::string said;
      if (c.readOnly) {
        if (!MountTinyFileSystem(folder, 64)) throw PlatformError("no file system of our own");
        WriteFile(path, old);
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
          throw PlatformError("no read-only file system");
        }
      }
      try {
        c.write(path);
      } catch (const PlatformError& e) {
        said = ErrorDialogText(e.what(), e.Reason());
      }
      if (c.readOnly && ReadFile(path) != old) said += " / the old file changed";
      if (FolderNames(folder) != (c.readOnly ? std::vector<std::string>{c.name} : std::vector<std::string>{})) {
        said += " / other files in the folder";
      }
      throw PlatformError(said);
    });
    ASSERT_TRUE(message);
    if (message->rfind("no ", 0) == 0) GTEST_SKIP() << CannotMount("a " + message->substr(3));
    std::string expected = c.message;
    expected.replace(expected.find("<path>"), 6, path);
    EXPECT_EQ(*message, expected);
  }
}

// Room for one wallpaper.bmp but not two: every start converts the picture again, in the room
// the old one leaves.
TEST(DiskFull, RoomForOneWallpaperIsEnoughForEveryStart) {
  TempFolder outside;
  testing::WriteJpeg(outside / "wallpaper.jpg", 100, 100, [](int x, int y) { return testing::Rgb{uint8_t(x), uint8_t(y), 9}; });
  const std::string folder = outside / "small", bmp = folder + "/wallpaper.bmp";
  std::filesystem::create_directory(folder);
  constexpr std::size_t kBmpSize = 54 + 300 * 100;  // 8 pages of the 16 the file system has
  const auto message = MessageInChild(false, [&] {
    if (!MountTinyFileSystem(folder, 64)) throw PlatformError("no file system of our own");
    std::string said;
    for (int start = 1; start <= 3; ++start) {
      try {
        ConvertJpegToBmp(outside / "wallpaper.jpg", bmp, false);
      } catch (const PlatformError& e) {
        said += "start " + std::to_string(start) + ": " + ErrorDialogText(e.what(), e.Reason()) + "; ";
      }
      if (start == 1) {
        // What else the folder holds leaves less room than a second wallpaper needs.
        const int fd = ::open((folder + "/other").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::fallocate(fd, 0, 0, 5 * 4096) != 0) said += "no other file; ";
        if (fd >= 0) ::close(fd);
      }
      if (std::filesystem::file_size(bmp) != kBmpSize) said += "start " + std::to_string(start) + ": a short file; ";
    }
    if (FolderNames(folder) != std::vector<std::string>{"other", "wallpaper.bmp"}) said += "other files in the folder";
    throw PlatformError(said);
  });
  ASSERT_TRUE(message);
  if (*message == "no file system of our own") GTEST_SKIP() << CannotMount("a small file system");
  EXPECT_EQ(*message, "");
}

// --- memory --------------------------------------------------------------------------

// One of the fuzzer's seed pictures, a few hundred bytes, with the size in its frame header
// patched: it then declares a huge picture.
std::string HugePicture(const char* seed, int width, int height) {
  std::string bytes = ReadFile(std::string(BRASTELON_SOURCE_DIR) + "/fuzz/corpus/wallpaper/" + seed);
  std::size_t at = bytes.find("\xFF\xC0");
  if (at == std::string::npos) at = bytes.find("\xFF\xC2");
  if (at == std::string::npos || at + 9 > bytes.size()) return {};
  bytes[at + 5] = char(height >> 8), bytes[at + 6] = char(height & 255);
  bytes[at + 7] = char(width >> 8), bytes[at + 8] = char(width & 255);
  return bytes;
}

TEST(Memory, APictureNeedingGigabytesToDecodeIsRefusedBeforeDecoding) {
  struct Case {
    const char* seed;
    bool lowColourScreen;
    int width, height;  // the pixel data within its limit, the decoder's memory far beyond it
  };
  const Case cases[] = {
      {"progressive-grey.jpg", false, 23000, 23000},  // all coefficients kept: 2 bytes a pixel
      {"baseline.jpg", true, 22000, 22000},           // colour reduction: 3 bytes a pixel
      {"progressive.jpg", true, 22000, 22000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.seed << (c.lowColourScreen ? " on an 8-bit screen" : ""));
    TempFolder folder;
    const std::string picture = HugePicture(c.seed, c.width, c.height);
    ASSERT_FALSE(picture.empty());
    WriteFile(folder / "wallpaper.jpg", picture);
    WriteFile(folder / "wallpaper.bmp", "BM old");
    std::string message;
    try {
      ConvertJpegToBmp(folder / "wallpaper.jpg", folder / "wallpaper.bmp", c.lowColourScreen);
    } catch (const PlatformError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, Format("JPEG picture too large (%dx%d)", c.width, c.height));
    EXPECT_EQ(ReadFile(folder / "wallpaper.bmp"), "BM old");
  }
}

}  // namespace
}  // namespace brastelon
