// Brastelon: the entry point. Answers --help and --version; otherwise decides
// where the game's files lie, initialises the application, creates the form and
// runs the message loop until the form closes.
//
// Exit status: 0 when the game closed with its settings (and a recording asked for) saved; 1 when
// the start-up failed (a replay that cannot be played among its reasons), the settings or the
// recording could not be saved at the close, or the display went away (the settings are saved
// first).
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "app/Form1.h"
#include "net/Replay.h"
#include "net/NetworkMatch.h"
#include "net/ReplayForm.h"
#include "platform/enet_transport.h"
#include "platform/application.h"
#include "platform/close_requests.h"
#include "platform/event_loop.h"
#include "platform/program_folder.h"
#include "platform/sound.h"
#include "settings/GameFiles.h"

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
      "Usage: brastelon [--help | --version] [--host [PORT] | --join HOST[:PORT] CODE]\n"
      "                 [--record FILE | --replay FILE]\n"
      "Brastelon, a full-screen paddle-and-ball game for one or two players.\n"
      "\n"
      "The menus are worked with the mouse. In a match the left player moves with W, A, S\n"
      "and D and serves with Space; the right player with the arrow keys and Enter. Escape\n"
      "returns to the main menu. Anything else on the command line is ignored.\n"
      "\n"
      "  --help           print this and end\n"
      "  --version        print the version and end\n"
      "  --host [PORT]    host a network match on UDP port PORT (48150 when not given)\n"
      "                   and print the command the other player runs to join it\n"
      "  --join HOST[:PORT] CODE\n"
      "                   join the network match hosted at HOST with its match code\n"
      "  --record FILE    write the match's input states to FILE at the close\n"
      "  --replay FILE    play the match recorded in FILE, then go to the main menu\n"
      "\n"
      "The files of this copy:\n"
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

// The match options: a network match to host or join, a file to record the matches into, or one
// to play back.
struct MatchOptions {
  bool Host = false;
  std::string Join;  // the host's name or address
  uint16_t Port = brastelon::kDefaultPort;
  uint32_t Code = 0;
  std::string Record;
  std::string Replay;
  std::string Error;  // what is wrong with them
};

bool Digits(const std::string& text, std::size_t most) {
  return !text.empty() && text.size() <= most && text.find_first_not_of("0123456789") == std::string::npos;
}

bool ParsePort(const std::string& text, uint16_t& port) {
  if (!Digits(text, 5) || std::stoul(text) == 0 || std::stoul(text) > 65535) return false;
  port = uint16_t(std::stoul(text));
  return true;
}

MatchOptions ParseMatchOptions(int argc, char** argv) {
  MatchOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--record" && more) {
      o.Record = argv[++i];
    } else if (a == "--replay" && more) {
      o.Replay = argv[++i];
    } else if (a == "--host") {
      o.Host = true;
      if (more && argv[i + 1][0] != '-' && !ParsePort(argv[++i], o.Port)) o.Error = "--host takes a port from 1 to 65535";
    } else if (a == "--join") {
      if (i + 2 >= argc) {
        o.Error = "--join takes the host and the match code: --join HOST[:PORT] CODE";
        break;
      }
      std::string where = argv[++i];
      const std::string code = argv[++i];
      const std::size_t colon = where.rfind(':');
      if (colon != std::string::npos) {
        if (!ParsePort(where.substr(colon + 1), o.Port)) o.Error = "--join: the port is a number from 1 to 65535";
        where.resize(colon);
      }
      if (where.empty()) o.Error = "--join: the host's name or address is missing";
      if (!Digits(code, 6)) o.Error = "--join: the match code is the six digits the host shows";
      o.Join = where;
      o.Code = Digits(code, 6) ? uint32_t(std::stoul(code)) : 0;
    }
  }
  if (o.Host && !o.Join.empty()) o.Error = "--host and --join cannot go together";
  if (!o.Replay.empty() && (o.Host || !o.Join.empty() || !o.Record.empty()))
    o.Error = "--replay goes alone: a replay is not played in a network match or recorded";
  return o;
}

uint64_t FreshSeed() {
  std::random_device device;
  return (uint64_t(device()) << 32) | device();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brastelon;
  // 0. These two answer and end; any other argument is ignored.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      try {
        PrintHelp();
      } catch (const std::exception& e) {  // the program's own folder not found
        std::fprintf(stderr, "Brastelon: %s\n", e.what());
        return 1;
      }
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Brastelon %s\n", BRASTELON_VERSION);
      return 0;
    }
  }
  const MatchOptions options = ParseMatchOptions(argc, argv);
  if (!options.Error.empty()) {
    std::fprintf(stderr, "Brastelon: %s (brastelon --help says more)\n", options.Error.c_str());
    return 2;
  }
  // The network first: a port that cannot be had or a host that no name gives ends it here.
  std::unique_ptr<Transport> transport;
  NetworkSetup net;
  if (options.Host || !options.Join.empty()) {
    std::string error;
    transport = options.Host ? HostOnPort(options.Port, error) : JoinAt(options.Join, options.Port, error);
    if (!transport) {
      std::fprintf(stderr, "Brastelon: %s\n", error.c_str());
      return 1;
    }
    net.Host = options.Host;
    net.Address = options.Join;
    net.Port = options.Port;
    net.Code = options.Host ? uint32_t(FreshSeed() % 1000000) : options.Code;
    net.Version = BRASTELON_VERSION;
    net.RecordPath = options.Record;
    net.Clock = [] { return SdlPlatform::Milliseconds(); };
    net.NewSeed = FreshSeed;
    if (options.Host) {
      net.LocalAddresses = LocalAddresses();
      std::printf("brastelon --join %s:%u %06u\n", net.LocalAddresses.front().c_str(), unsigned(net.Port),
                  unsigned(net.Code));
      std::fflush(stdout);
    }
  }
  std::optional<Replay> replay;
  if (!options.Replay.empty()) {
    std::string error;
    replay = LoadReplay(options.Replay, BRASTELON_VERSION, error);
    if (!replay) {
      std::fprintf(stderr, "Brastelon: %s\n", error.c_str());
      return 1;
    }
  }
  // 1. The application object and the platform beneath it.
  TApplication Application;
  SdlPlatform platform;
  const int desktopBits = platform.DesktopBitsPerPixel();  // before the game's display starts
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
    Application.ShowMessageText("The connection to the display was lost");
  });
  try {
    // Where the settings and the wallpaper lie, decided once (a program that cannot find its own
    // folder does not start); an installed copy makes its folders.
    GameFiles files = TheGameFiles();
    MakeGameFolders(files);
    Form1 = std::make_unique<TForm1>(FormEnvironment{Application, platform.GetPresenter(), platform.GetInput(),
                                                     std::make_unique<SdlAudioOutput>(), random, std::move(files),
                                                     desktopBits});
    // A start-up that failed ends here, after its dialog.
    if (!Form1->Load(SdlPlatform::Milliseconds())) return 1;
    if (!options.Record.empty() && !transport) {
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
  platform.RunMessageLoop(handlers);
  bool saved = Form1->CloseSaved() && !(network && network->Failed());
  Form1.reset();  // gives the screen back
  if (log) {
    const std::string error = SaveReplay(options.Record, *log);
    if (!error.empty()) {
      std::fprintf(stderr, "Brastelon: %s\n", error.c_str());
      saved = false;
    }
  }
  return saved ? 0 : 1;
}
