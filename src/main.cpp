// Brastelon: the entry point. Reads the command line and answers --help and --version; otherwise
// decides where the game's files lie, initialises the application, creates the form and runs the
// message loop until the form closes.
//
// Exit status: 0 when the game closed with its settings (and a recording asked for) saved; 1 when
// the start-up failed (a replay that cannot be played, a recording that cannot be saved where it
// is asked for, a port that cannot be had, a join that could not start a match among its
// reasons), the settings or the recording could not be saved at the close, the display went away
// or the window's display could not be made again (the settings are saved first); 2 when the
// command line was not understood (the usage goes to standard error).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Form1.h"
#include "net/MatchCode.h"
#include "net/NetworkMatch.h"
#include "net/Replay.h"
#include "net/ReplayForm.h"
#include "platform/network/enet_transport.h"
#include "platform/network/port_mapping.h"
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

// The command that joins a hosted match from where `address` reaches it.
std::string JoinCommand(const std::string& address, unsigned port, const std::string& code) {
  return brastelon::ProgramCommand() + " --join " + address + ":" + std::to_string(port) + " " +
         brastelon::ShownMatchCode(code);
}

// A sentence in lines short enough for the waiting screen.
std::vector<std::string> ScreenLines(const std::string& text) {
  constexpr std::size_t kWidth = 52;
  std::vector<std::string> lines(1);
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t to = text.find(' ', from);
    if (to == std::string::npos) to = text.size();
    const std::string word = text.substr(from, to - from);
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > kWidth) lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + word;
    from = to + 1;
  }
  return lines;
}

// What the waiting screen says of the router's answer.
std::vector<std::string> InternetLines(const brastelon::InternetReach& reach, uint16_t port) {
  using brastelon::InternetReach;
  switch (reach.What) {
    case InternetReach::kAsking:
      return {"From the internet: asking the router for UDP port " + std::to_string(port)};
    case InternetReach::kReachable:
      return {"From the internet: " + reach.Address + ":" + std::to_string(reach.Port) + " (" + reach.Way +
              (reach.Port != port ? ", port " + std::to_string(port) + " was taken" : "") + ")"};
    case InternetReach::kUnreachable:
      break;
  }
  return ScreenLines(reach.Why + ".");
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
  // The application object, which shows the start's failures as every other: a replay that
  // cannot be played, a recording that cannot be saved where it is asked for, before anything is
  // played.
  TApplication Application;
  std::optional<Replay> replay;
  if (!line.Replay.empty()) {
    std::string error;
    replay = LoadReplay(line.Replay, BRASTELON_VERSION, error);
    if (!replay) {
      Application.ShowMessageText(error);
      return 1;
    }
  }
  if (!line.Record.empty()) {
    if (const std::string error = CheckReplayTarget(line.Record); !error.empty()) {
      Application.ShowMessageText(error);
      return 1;
    }
  }
  // The network first: a port that cannot be had or a host that no name gives ends it here.
  std::unique_ptr<Transport> transport;
  NetworkSetup net;
  std::unique_ptr<PortMapper> mapper;  // --internet: the router's forwarding of the port
  std::string hostedCode;              // the hosted match's code, for the line that joins it from the internet
  if (line.Host || line.Join) {
    // The code, the two players' secret, keys every datagram of the match.
    net.Code = line.Host ? NewMatchCode(SecureRandom) : line.Join->Code;
    UseMatchCode(net.Code);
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
    net.Version = BRASTELON_VERSION;
    net.RecordPath = line.Record;
    net.Clock = [] { return SdlPlatform::Milliseconds(); };
    net.NewSeed = FreshSeed;
    if (line.Host) {
      net.LocalAddresses = LocalAddresses();
      hostedCode = net.Code;
      std::printf("%s\n", JoinCommand(net.LocalAddresses.front(), net.Port, hostedCode).c_str());
      std::fflush(stdout);
    }
    // Asked for: the router forwards the port (in threads of their own), and the waiting screen
    // and standard output say how a friend on the internet joins, once it has answered.
    if (line.Host && line.Internet) {
      PortMappingSettings asked;
      asked.InternalPort = net.Port;
      asked.LocalAddress = net.LocalAddresses.front();
      asked.LeaseSeconds = MappingLeaseSeconds();
      mapper = std::make_unique<PortMapper>(RouterWaysOfThisMachine(), asked);
      net.InternetLines = [&mapper, port = net.Port] { return InternetLines(mapper->Reach(), port); };
    }
  }
  // 1. The platform beneath the application object.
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
    if (mapper) mapper->Close(PortMapper::kCloseMs);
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
  bool internetTold = false;
  handlers.Idle = [&](uint32_t now, bool active) {
    Form1->Idle(now, active);
    if (network && !Form1->Closed()) network->Service(*Form1, active);
    if (mapper && !internetTold) {
      // The router's answer, once: the command a friend elsewhere runs as it is, or why none would do.
      const InternetReach reach = mapper->Reach();
      if (reach.What == InternetReach::kReachable) {
        std::printf("%s\n", JoinCommand(reach.Address, reach.Port, hostedCode).c_str());
        std::fflush(stdout);
      } else if (reach.What == InternetReach::kUnreachable) {
        std::fprintf(stderr, "Brastelon: %s.\n", reach.Why.c_str());
        std::fflush(stderr);
      }
      internetTold = reach.What != InternetReach::kAsking;
    }
    // The match over (left, lost, ended): the router forwards the port no longer.
    if (mapper && network && (network->Over() || !network->Ending().empty())) mapper->Release();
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
  // The port's forwarding removed, for a bounded time: what is not done by then is left to its lease.
  if (mapper) mapper->Close(PortMapper::kCloseMs);
  // A join that could not start a match ends like a failed start.
  bool ended = Form1->EndedWell() && !(network && network->Failed());
  Form1.reset();  // gives the screen back
  if (log) {
    const std::string error = SaveReplay(line.Record, *log);
    if (!error.empty()) {
      Application.ShowMessageText(error);
      ended = false;
    }
  }
  return ended ? 0 : 1;
}
