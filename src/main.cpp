// Brastelon: the entry point. Reads the command line and answers --help and --version; otherwise
// decides where the game's files lie, initialises the application, creates the form and runs the
// message loop until the form closes.
//
// Exit status: 0 when the game closed with its settings (and a recording asked for) saved; 1 when
// the start-up failed (a replay that cannot be played, a port that cannot be had, a join that could
// not start a match among its reasons), the settings or the
// recording could not be saved at the close, the display went away or the window's display could
// not be made again (the settings are saved first); 2 when the command line was not understood
// (the usage goes to standard error).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "app/CommandLine.h"
#include "app/Form1.h"
#include "net/NetworkMatch.h"
#include "net/Replay.h"
#include "net/ReplayForm.h"
#include "platform/network/enet_transport.h"
#include "platform/system/application.h"
#include "platform/system/close_requests.h"
#include "platform/system/event_loop.h"
#include "platform/system/program_folder.h"
#include "platform/components/sound.h"
#include "settings/GameFiles.h"
#include "platform/base/messages.h"

namespace {

// Where the install rules put the data folder, seen from the program's folder (set by the build).
constexpr const char* kDataFromProgram = BRASTELON_DATA_FROM_BIN;

brastelon::GameFiles TheGameFiles() {
  using namespace brastelon;
  return DecideGameFiles(ProgramFolder(), kDataFromProgram, FileEnvironment::OfProcess());
}

void PrintHelp() {
  const brastelon::GameFiles files = TheGameFiles();
  std::printf(
      "%s"
      "\n"
      "Brastelon, a full-screen paddle-and-ball game for one or two players.\n"
      "The menus are worked with the mouse. In a match the left player moves with W, A, S\n"
      "and D and serves with Space; the right player with the arrow keys and Enter. Escape\n"
      "returns to the main menu.\n"
      "\n"
      "The files of this copy:\n",
      brastelon::CommandLineUsage());
  std::printf(
      "  settings           %s\n"
      "  wallpaper          %s\n",
      files.Settings.c_str(), files.Wallpaper.c_str());
  if (files.OwnWallpaper != files.Wallpaper)
    std::printf("                     (a JPEG picture of your own goes to %s)\n", files.OwnWallpaper.c_str());
  std::printf(
      "  wallpaper, shown   %s\n"
      "\n"
      "More in the manual page brastelon(6).\n",
      files.Converted.c_str());
}

uint64_t FreshSeed() {
  std::random_device device;
  return (uint64_t(device()) << 32) | device();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brastelon;
  TreatFailedWritesAsErrors();
  // 0. The command line: --help and --version answer and end; a line not understood ends with
  // the usage.
  const CommandLine line = ReadCommandLine(argc, argv);
  if (!line.Understood()) {
    std::fprintf(stderr, "Brastelon: %s.\n%s", line.Error.c_str(), CommandLineUsage());
    return 2;
  }
  if (line.Ask == CommandLine::Answer::Help) {
    try {
      PrintHelp();
    } catch (const std::exception& e) {  // the program's own folder not found
      std::fprintf(stderr, "Brastelon: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (line.Ask == CommandLine::Answer::Version) {
    std::printf("Brastelon %s\n", BRASTELON_VERSION);
    return 0;
  }
  // The network first: a port that cannot be had or a host that no name gives ends it here.
  std::unique_ptr<Transport> transport;
  NetworkSetup net;
  if (line.Host || line.Join) {
    if (line.Join && (line.Join->Code.size() != 6 || line.Join->Code.find_first_not_of("0123456789") != std::string::npos)) {
      std::fprintf(stderr, "Brastelon: the match code of --join is the six digits the host shows, not '%s'.\n%s",
                   line.Join->Code.c_str(), CommandLineUsage());
      return 2;
    }
    std::string error;
    transport = line.Host ? HostOnPort(*line.Host, kLargestMessage, error)
                          : JoinAt(line.Join->Host, line.Join->Port, kLargestMessage, error);
    if (!transport) {
      std::fprintf(stderr, "Brastelon: %s\n", ErrorDialogText(error).c_str());
      return 1;
    }
    net.Host = bool(line.Host);
    net.Address = line.Join ? line.Join->Host : "";
    net.Port = line.Host ? *line.Host : line.Join->Port;
    net.Code = line.Host ? uint32_t(FreshSeed() % 1000000) : uint32_t(std::stoul(line.Join->Code));
    net.Version = BRASTELON_VERSION;
    net.RecordPath = line.Record;
    net.Clock = [] { return SdlPlatform::Milliseconds(); };
    net.NewSeed = FreshSeed;
    if (line.Host) {
      net.LocalAddresses = LocalAddresses();
      std::printf("brastelon --join %s:%u %06u\n", net.LocalAddresses.front().c_str(), unsigned(net.Port),
                  unsigned(net.Code));
      std::fflush(stdout);
    }
  }
  std::optional<Replay> replay;
  if (!line.Replay.empty()) {
    std::string error;
    replay = LoadReplay(line.Replay, BRASTELON_VERSION, error);
    if (!replay) {
      std::fprintf(stderr, "Brastelon: %s\n", ErrorDialogText(error).c_str());
      return 1;
    }
  }
  // 1. The application object and the platform beneath it.
  TApplication Application;
  SdlPlatform platform;
  if (line.Window) platform.PlayInAWindow();
  LoggedRandom random;
  std::unique_ptr<ReplayLog> log;
  std::unique_ptr<ReplayRecorder> recorder;
  std::unique_ptr<ReplayPlayer> player;
  std::unique_ptr<NetworkMatch> network;

  // 2. The form, its components and FormCreate.
  std::unique_ptr<TForm1> Form1;
  bool started = false;
  // Logged out, or the X server ended: a game that is running saves its settings, then ends.
  WhenDisplayIsLost([&] {
    Application.ShowDialog = nullptr;  // there is no screen left to show one on
    if (started && Form1) Form1->Close();
    Application.ShowMessageText(messages::kDisplayLost);
  });
  try {
    // Where the settings and the wallpaper lie, decided once (a program that cannot find its own
    // folder does not start); an installed copy makes its folders.
    GameFiles files = TheGameFiles();
    MakeGameFolders(files);
    Form1 = std::make_unique<TForm1>(FormEnvironment{Application, platform.GetPresenter(), platform.GetInput(),
                                                     std::make_unique<SdlAudioOutput>(), random, std::move(files),
                                                     24, [&platform] { return platform.DesktopBitsPerPixel(); }});
    // A start-up that failed ends here, after its dialog.
    if (!Form1->Load(SdlPlatform::Milliseconds())) return 1;
    if (!line.Record.empty() && !transport) {
      log = std::make_unique<ReplayLog>(BRASTELON_VERSION, Form1->DXDraw1.Display.Width, Form1->DXDraw1.Display.Height);
      random.StartLog(*log);
      recorder = std::make_unique<ReplayRecorder>(*log);
      Form1->Recorder = recorder.get();
    }
    if (transport) {
      const std::string& settings = Form1->Files.Settings;
      net.DivergedReplayPath = settings.substr(0, settings.rfind('/') + 1) + "diverged.replay";
      network = std::make_unique<NetworkMatch>(std::move(transport), std::move(net));
      network->Start(*Form1);
    }
    if (replay) {
      player = std::make_unique<ReplayPlayer>(*Form1, std::move(*replay));
      player->Start(*Form1);
    }
  } catch (const std::exception& e) {
    // Escaped the creation of the form: shown, and the program ends.
    Application.ShowException(e);
    return 1;
  }
  started = true;

  // 3. The message loop, until the form closes.
  MessageLoopHandlers handlers;
  handlers.Click = [&] { Form1->DispatchClick(); };
  handlers.CloseRequest = [&] { Form1->Close(); };
  // A network match is answered at every pass, the window in front or not.
  handlers.Idle = [&](uint32_t now, bool active) {
    Form1->Idle(now, active);
    if (network && !Form1->Closed()) network->Service(*Form1, active);
  };
  handlers.WaitMs = [&](uint32_t now, bool active) {
    const int form = Form1->Timer.WaitMs(now, active);
    if (!network || network->Over()) return form;
    return form < 0 ? network->WaitMs() : std::min(form, network->WaitMs());
  };
  handlers.Terminated = [&] { return Form1->Closed(); };
  handlers.Failed = [&](const std::exception& e) { Form1->DispatchWindowError(e); };
  platform.RunMessageLoop(handlers);
  // Closed in a network match: the other player is told, and its recording is saved.
  if (network && !network->Over()) network->Left(*Form1);
  // A join that could not start a match ends like a failed start.
  bool ended = Form1->EndedWell() && !(network && network->Failed());
  Form1.reset();  // gives the screen back
  if (log) {
    const std::string error = SaveReplay(line.Record, *log);
    if (!error.empty()) {
      std::fprintf(stderr, "Brastelon: %s\n", ErrorDialogText(error).c_str());
      ended = false;
    }
  }
  return ended ? 0 : 1;
}
