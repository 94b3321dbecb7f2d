// Brastelon: the command line, read into what the player asked for.
#include "app/CommandLine.h"

#include <cstring>
#include <string_view>

#include "net/MatchCode.h"

namespace brastelon {
namespace {

// A port: decimal digits only, 1 to 65535.
std::optional<uint16_t> PortOf(std::string_view text) {
  // Five characters hold at most 99999, so the sum below cannot overflow. Leading zeros count
  // towards the five: "00080" is port 80, "000080" is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // "480" goes 4, 48, 480.
    value = value * 10 + unsigned(c - '0');
  }
  // Tested while still an unsigned: cast first, 65536 would wrap to 0 and 65537 would pass as port
  // 1.
  if (value < 1 || value > 65535) return std::nullopt;
  return uint16_t(value);
}

// HOST, HOST:PORT, [ADDRESS] or [ADDRESS]:PORT (the brackets for an address with colons of its own;
// one with more than one colon and no brackets is taken whole, without a port).
std::optional<JoinRequest> PlaceOf(std::string_view text) {
  // Port starts as kDefaultMatchPort and keeps it when the text names none.
  JoinRequest join;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[::1]:5000" close is 4, so the three characters from index 1 give "::1" and rest is
    // ":5000".
    join.Host = std::string(text.substr(1, close - 1));
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      // Refused here because an empty port means "none given" further down, and "[::1]:" would
      // quietly get the default.
      if (port.empty()) return std::nullopt;
    }
  } else {
    const size_t colon = text.find(':');
    // Exactly one colon splits host from port: "host:5000" is split, while "::1" has a second
    // colon and is taken whole.
    if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos) {
      join.Host = std::string(text.substr(0, colon));
      port = text.substr(colon + 1);
      if (port.empty()) return std::nullopt;
    } else {
      join.Host = std::string(text);
    }
  }
  // Catches an empty text, "[]" and ":5000" alike.
  if (join.Host.empty()) return std::nullopt;
  if (!port.empty()) {
    const std::optional<uint16_t> number = PortOf(port);
    if (!number) return std::nullopt;
    join.Port = *number;
  }
  return join;
}

// A lone "-" is no option and can be a value; "-5" counts as one, so it is never taken as a port.
bool IsOption(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

}  // namespace

// Works in two passes over the words, then checks which options go together. The first error found
// ends the reading.
CommandLine ReadCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  // --help and --version first: they answer whatever else is there.
  for (int i = 1; i < argc; ++i) {
    // Matches in any position, even where a value is expected: "--record --help" asks for help.
    if (std::strcmp(argv[i], "--help") == 0) {
      line.Ask = CommandLine::Answer::Help;
      return line;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      line.Ask = CommandLine::Answer::Version;
      return line;
    }
  }
  // Clears what was read so far, so a line that failed carries its Error and defaults only.
  auto fail = [&line](std::string what) {
    line = CommandLine{};
    line.Error = std::move(what);
    return line;
  };
  // The word after an option, when there is one that is no option itself.
  auto valueAfter = [&](int& i) -> std::optional<std::string_view> {
    // The index moves only when a value is taken. In "--host --window" it stays put, and the loop
    // reads --window next as an option of its own.
    if (i + 1 >= argc || IsOption(argv[i + 1])) return std::nullopt;
    return std::string_view(argv[++i]);
  };
  bool record = false, replay = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--window") {
      if (line.Window) return fail("--window is given twice");
      line.Window = true;
    } else if (word == "--host") {
      if (line.Host) return fail("--host is given twice");
      // Set before the port is looked for: a filled Host is also the sign that --host was given.
      line.Host = kDefaultMatchPort;
      if (const std::optional<std::string_view> port = valueAfter(i)) {
        line.Host = PortOf(*port);
        if (!line.Host) return fail("the port of --host must be a number from 1 to 65535, not '" + std::string(*port) + "'");
      }
    } else if (word == "--internet") {
      if (line.Internet) return fail("--internet is given twice");
      line.Internet = true;
    } else if (word == "--join") {
      if (line.Join) return fail("--join is given twice");
      const std::optional<std::string_view> place = valueAfter(i);
      if (!place) return fail("--join needs the host and the match code: --join HOST[:PORT] CODE");
      std::optional<JoinRequest> join = PlaceOf(*place);
      if (!join) return fail("--join needs HOST or HOST:PORT with a port from 1 to 65535, not '" + std::string(*place) + "'");
      // The first call moved the index onto the host, so this one takes the word after it.
      const std::optional<std::string_view> code = valueAfter(i);
      if (!code || code->empty()) return fail("--join needs the match code after the host: --join HOST[:PORT] CODE");
      const std::optional<std::string> plain = PlainMatchCode(*code);
      if (!plain)
        return fail("the match code of --join is the nine letters and digits the host shows, like KX4-9PQ-M2T, not '" +
                    std::string(*code) + "'");
      join->Code = *plain;
      // Stored only once host, port and code have all passed.
      line.Join = std::move(join);
    } else if (word == "--record" || word == "--replay") {
      bool& given = word == "--record" ? record : replay;
      if (given) return fail(word + " is given twice");
      const std::optional<std::string_view> file = valueAfter(i);
      // An empty name is refused because an empty Record or Replay stands for "not asked for".
      if (!file || file->empty()) return fail(word + " needs a file name");
      (word == "--record" ? line.Record : line.Replay) = std::string(*file);
      given = true;
    } else if (IsOption(word)) {
      return fail("unknown option '" + word + "'");
    } else {
      return fail("unexpected argument '" + word + "'");
    }
  }
  // Combinations are checked after the loop, so the order of the options makes no difference.
  if (line.Host && line.Join) return fail("--host and --join cannot go together");
  // Also refuses --internet beside --join, since Host is then empty.
  if (line.Internet && !line.Host) return fail("--internet goes with --host: it asks the router to forward the hosted match's port");
  if (replay && (line.Host || line.Join)) return fail("--replay plays a recording: it cannot go with --host or --join");
  if (replay && record) return fail("--replay and --record cannot go together");
  return line;
}

// The default port is written out in this text, so a change to kDefaultMatchPort must be made here
// too.
const char* CommandLineUsage() {
  return "Usage: brastelon [--window] [--record FILE]\n"
         "       brastelon [--window] --host [PORT] [--internet] [--record FILE]\n"
         "       brastelon [--window] --join HOST[:PORT] CODE [--record FILE]\n"
         "       brastelon [--window] --replay FILE\n"
         "       brastelon --help | --version\n"
         "\n"
         "  --window                play in a window (Alt+Enter or F11 switches while playing)\n"
         "  --host [PORT]           host a match over the network on UDP port PORT (1 to 65535,\n"
         "                          48150 unless given) and print the command that joins it\n"
         "  --internet              with --host: ask this network's router (UPnP, NAT-PMP) to forward\n"
         "                          the port, and print the command that joins from the internet\n"
         "  --join HOST[:PORT] CODE join the match hosted at HOST with its match code\n"
         "  --record FILE           write the matches' inputs to FILE\n"
         "  --replay FILE           play back the matches recorded in FILE\n"
         "  --help                  print this and end\n"
         "  --version               print the version and end\n";
}

}  // namespace brastelon
