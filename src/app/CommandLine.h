// Brastelon: the command line, read into what the player asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brastelon {

// The UDP port a hosted match listens on unless told.
constexpr uint16_t kDefaultMatchPort = 48150;

struct JoinRequest {
  std::string Host;  // a name or an address
  uint16_t Port = kDefaultMatchPort;
  std::string Code;  // the host's match code, in its plain form (net/MatchCode.h)
  bool operator==(const JoinRequest&) const = default;
};

struct CommandLine {
  // --help and --version answer and end at once, whatever else the line holds (the first of them
  // decides).
  enum class Answer { Play, Help, Version };
  Answer Ask = Answer::Play;
  bool Window = false;                // --window: in a window instead of on the whole screen
  std::optional<uint16_t> Host;       // --host [PORT]: the port to wait on
  bool Internet = false;              // --internet (with --host): the router is asked to forward the port
  std::optional<JoinRequest> Join;    // --join HOST[:PORT] CODE
  std::string Record;                 // --record FILE (empty: none)
  std::string Replay;                 // --replay FILE (empty: none)
  // Not empty when the line was not understood: what was wrong, in a sentence without its end.
  std::string Error;

  bool Understood() const { return Error.empty(); }
  bool operator==(const CommandLine&) const = default;
};

// What the arguments after the program's name ask for (argv[0] is the program).
CommandLine ReadCommandLine(int argc, const char* const* argv);

// The usage text: every form of the command and every option, one line each; ends in a line break.
const char* CommandLineUsage();

}  // namespace brastelon
