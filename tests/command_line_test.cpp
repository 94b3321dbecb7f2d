// The command line: what each line asks for, and the lines that are not understood.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "net/MatchCode.h"

namespace brastelon {
namespace {

// Puts the program's name in front, as `main` receives it, so a row lists just the words typed
// after it; an empty row becomes a count of 1. `words` is a copy, so the insertion leaves the
// caller's row as it was for the messages. No null pointer follows the last word, so the reader
// has to stop at the count.
CommandLine Read(std::vector<const char*> words) {
  words.insert(words.begin(), "brastelon");
  return ReadCommandLine(int(words.size()), words.data());
}

// This and the builders below start from a default `CommandLine` and set just what the words
// should change. Comparing the result with `==` therefore also catches an option that disturbs a
// field it has no business with.
CommandLine Asking(CommandLine::Answer answer) {
  CommandLine line;
  line.Ask = answer;
  return line;
}
CommandLine InAWindow() {
  CommandLine line;
  line.Window = true;
  return line;
}
CommandLine Hosting(uint16_t port) {
  CommandLine line;
  line.Host = port;
  return line;
}
// Builds on `Hosting`, because `--internet` is accepted only beside `--host`; alone or with
// `--join` it is among the refused lines below.
CommandLine HostingOnTheInternet(uint16_t port) {
  CommandLine line = Hosting(port);
  line.Internet = true;
  return line;
}
// Takes the values as they stand after reading: the host without brackets or port, and the code in
// capitals without dashes or spaces. `[::1]:5000` with `k7q-2mn-p4x` is thus expected as `::1`,
// 5000 and `K7Q2MNP4X`.
CommandLine Joining(std::string host, uint16_t port, std::string code) {
  CommandLine line;
  line.Join = JoinRequest{std::move(host), port, std::move(code)};
  return line;
}
// Adds the file to a line already built, since a recording can go with a plain, hosted or joined
// match. `Replaying` takes no such line, because a replay is refused together with any of
// `--host`, `--join` and `--record`.
CommandLine Recording(CommandLine line, std::string file) {
  line.Record = std::move(file);
  return line;
}
CommandLine Replaying(std::string file) {
  CommandLine line;
  line.Replay = std::move(file);
  return line;
}

struct Understood {
  std::vector<const char*> words;
  CommandLine asks;
};

TEST(CommandLine, SaysWhatALineAsksFor) {
  // Shared by two rows that give the same options in opposite order, which must read alike.
  CommandLine windowedHost = Hosting(5000);
  windowedHost.Window = true;
  const Understood cases[] = {
      {{}, CommandLine{}},
      {{"--help"}, Asking(CommandLine::Answer::Help)},
      {{"--version"}, Asking(CommandLine::Answer::Version)},
      // The first of the two answers, whatever else the line holds, mistakes included.
      {{"--window", "--version", "--help"}, Asking(CommandLine::Answer::Version)},
      {{"--bogus", "--help"}, Asking(CommandLine::Answer::Help)},
      {{"--window"}, InAWindow()},
      {{"--host"}, Hosting(kDefaultMatchPort)},
      {{"--host", "1"}, Hosting(1)},
      {{"--host", "65535"}, Hosting(65535)},
      {{"--host", "05000"}, Hosting(5000)},
      // The port is optional: an option after --host is the next option.
      {{"--host", "--window"}, [] { CommandLine l = Hosting(kDefaultMatchPort); l.Window = true; return l; }()},
      {{"--window", "--host", "5000"}, windowedHost},
      {{"--host", "5000", "--window"}, windowedHost},
      // The router is asked only when told, and for a hosted match only.
      {{"--host", "--internet"}, HostingOnTheInternet(kDefaultMatchPort)},
      {{"--internet", "--host", "5000"}, HostingOnTheInternet(5000)},
      {{"--host", "5000", "--internet", "--record", "m.rec"}, Recording(HostingOnTheInternet(5000), "m.rec")},
      {{"--join", "example.org", "k7q-2mn-p4x"}, Joining("example.org", kDefaultMatchPort, "K7Q2MNP4X")},
      {{"--join", "192.168.1.20:5000", "k7q-2mn-p4x"}, Joining("192.168.1.20", 5000, "K7Q2MNP4X")},
      {{"--join", "[::1]:5000", "k7q-2mn-p4x"}, Joining("::1", 5000, "K7Q2MNP4X")},
      {{"--join", "[fe80::1]", "k7q-2mn-p4x"}, Joining("fe80::1", kDefaultMatchPort, "K7Q2MNP4X")},
      {{"--join", "fe80::1", "k7q-2mn-p4x"}, Joining("fe80::1", kDefaultMatchPort, "K7Q2MNP4X")},
      {{"--record", "match.rec"}, Recording(CommandLine{}, "match.rec")},
      {{"--host", "--record", "m.rec"}, Recording(Hosting(kDefaultMatchPort), "m.rec")},
      {{"--record", "m.rec", "--join", "h:2", "K7Q 2MN P4X"}, Recording(Joining("h", 2, "K7Q2MNP4X"), "m.rec")},
      {{"--join", "h", "ABCDEFGHJ"}, Joining("h", kDefaultMatchPort, "ABCDEFGHJ")},
      {{"--join", "h", "23456789Z"}, Joining("h", kDefaultMatchPort, "23456789Z")},
      {{"--replay", "match.rec"}, Replaying("match.rec")},
      // A file may be named like a short option.
      {{"--replay", "-"}, Replaying("-")},
  };
  // The checks are `EXPECT`s, so one bad row does not hide the rows after it. The words are joined
  // again to name the row in the message, and the first check also prints the reader's error,
  // which the plain comparison cannot show.
  for (const Understood& c : cases) {
    std::string line;
    for (const char* word : c.words) line += std::string(" ") + word;
    const CommandLine read = Read(c.words);
    EXPECT_TRUE(read.Understood()) << "brastelon" << line << ": " << read.Error;
    EXPECT_TRUE(read == c.asks) << "brastelon" << line;
  }
}

struct NotUnderstood {
  std::vector<const char*> words;
  // Compared as a substring, so a row can quote just the telling part, such as `not '65536'`, and
  // leave the rest of the wording free.
  const char* saying;  // a part of the error
};

TEST(CommandLine, RefusesWhatItDoesNotUnderstand) {
  const NotUnderstood cases[] = {
      {{"--fullscreen"}, "unknown option '--fullscreen'"},
      {{"-w"}, "unknown option '-w'"},
      {{"--Window"}, "unknown option '--Window'"},
      {{"--window=yes"}, "unknown option '--window=yes'"},
      {{"extra"}, "unexpected argument 'extra'"},
      {{"--window", "extra"}, "unexpected argument 'extra'"},
      {{"--window", "--window"}, "--window is given twice"},
      {{"--host", "0"}, "not '0'"},
      {{"--host", "65536"}, "not '65536'"},
      {{"--host", "100000"}, "not '100000'"},
      {{"--host", "4815O"}, "not '4815O'"},
      {{"--host", "+5000"}, "not '+5000'"},
      {{"--host", ""}, "not ''"},
      {{"--host", "--host"}, "--host is given twice"},
      {{"--internet"}, "--internet goes with --host"},
      {{"--internet", "--join", "h", "K7Q2MNP4X"}, "--internet goes with --host"},
      {{"--host", "--internet", "--internet"}, "--internet is given twice"},
      {{"--host", "--internet=yes"}, "unknown option '--internet=yes'"},
      {{"--join"}, "--join needs the host and the match code"},
      {{"--join", "example.org"}, "needs the match code"},
      {{"--join", "example.org", "--window"}, "needs the match code"},
      {{"--join", "example.org", ""}, "needs the match code"},
      {{"--join", "example.org:", "K7"}, "not 'example.org:'"},
      {{"--join", ":5000", "K7"}, "not ':5000'"},
      {{"--join", "example.org:0", "K7"}, "not 'example.org:0'"},
      {{"--join", "example.org:http", "K7"}, "not 'example.org:http'"},
      {{"--join", "[::1", "K7"}, "not '[::1'"},
      {{"--join", "[::1]5000", "K7"}, "not '[::1]5000'"},
      {{"--join", "[]:5000", "K7"}, "not '[]:5000'"},
      {{"--join", "", "K7"}, "not ''"},
      {{"--join", "a", "K7Q2MNP4X", "--join", "b", "K8Q2MNP4X"}, "--join is given twice"},
      // The match code: nine of the letters and digits the host shows, none of them a look-alike.
      {{"--join", "h", "K7"}, "the match code of --join is the nine letters and digits the host shows, like KX4-9PQ-M2T, not 'K7'"},
      {{"--join", "h", "K7Q2MNP4XY"}, "not 'K7Q2MNP4XY'"},
      {{"--join", "h", "K7Q2MNP4"}, "not 'K7Q2MNP4'"},
      {{"--join", "h", "K7Q-2MN-P40"}, "not 'K7Q-2MN-P40'"},
      {{"--join", "h", "K7Q-2MN-P4O"}, "not 'K7Q-2MN-P4O'"},
      {{"--join", "h", "K7Q-2MN-P41"}, "not 'K7Q-2MN-P41'"},
      {{"--join", "h", "K7Q-2MN-P4I"}, "not 'K7Q-2MN-P4I'"},
      {{"--join", "h", "K7Q_2MN_P4X"}, "not 'K7Q_2MN_P4X'"},
      {{"--join", "h", "424242"}, "not '424242'"},
      {{"--record"}, "--record needs a file name"},
      {{"--record", ""}, "--record needs a file name"},
      {{"--record", "--window"}, "--record needs a file name"},
      {{"--replay"}, "--replay needs a file name"},
      {{"--record", "a", "--record", "b"}, "--record is given twice"},
      {{"--host", "--join", "h", "K7Q2MNP4X"}, "--host and --join cannot go together"},
      {{"--replay", "a", "--host"}, "cannot go with --host or --join"},
      {{"--join", "h", "K7Q2MNP4X", "--replay", "a"}, "cannot go with --host or --join"},
      {{"--replay", "a", "--record", "b"}, "--replay and --record cannot go together"},
  };
  for (const NotUnderstood& c : cases) {
    std::string line;
    for (const char* word : c.words) line += std::string(" ") + word;
    const CommandLine read = Read(c.words);
    EXPECT_FALSE(read.Understood()) << "brastelon" << line;
    // `find` gives `npos` when the part is absent, so a refusal with an empty or a different error
    // fails here even though the line was rightly refused.
    EXPECT_NE(read.Error.find(c.saying), std::string::npos) << "brastelon" << line << ": " << read.Error;
    // Nothing half read goes on: a refused line asks for nothing else.
    CommandLine nothing;
    // The error is copied over so that the comparison is about the other fields. For `--window
    // extra`, `Window` must be back at its default although that option was valid and came first.
    nothing.Error = read.Error;
    EXPECT_TRUE(read == nothing) << "brastelon" << line;
  }
}

// A new code, shown in its groups, reads back as itself; every character of the 32 can come up.
TEST(CommandLine, TheMatchCodeShownReadsBackAsItself) {
  // Stands in for the random source, and runs on across all four codes instead of restarting. At
  // nine draws a code, the first gets 0 to 8 and the last 27 to 35; with a bound of 32, the final
  // four wrap round to 0 to 3, so each index has come up.
  uint32_t next = 0;
  for (int i = 0; i < 4; ++i) {
    const std::string plain = NewMatchCode([&next](uint32_t below) { return next++ % below; });
    const std::string shown = ShownMatchCode(plain);
    // Nine characters and two dashes. This one is an `ASSERT` because the next lines index into
    // the string.
    ASSERT_EQ(shown.size(), 11u);
    EXPECT_EQ(shown[3], '-');
    EXPECT_EQ(shown[7], '-');
    const char* words[] = {"brastelon", "--join", "h", shown.c_str()};
    const CommandLine line = ReadCommandLine(4, words);
    // Has to stop the test on failure, as `line.Join` is dereferenced just below.
    ASSERT_TRUE(line.Join) << shown << ": " << line.Error;
    EXPECT_EQ(line.Join->Code, plain);
  }
  // Four codes of nine characters, with exactly one draw for each; a generator that drew again or
  // drew extra values would change the total.
  EXPECT_EQ(next, 36u);
  // `sizeof` counts the closing zero of the letters too, hence the 1 taken off. 32 letters are 5
  // bits each, and nine of them make the 45.
  EXPECT_EQ(sizeof kCodeLetters - 1, 32u) << "5 bits a character, 45 in all";
}

TEST(CommandLine, UsageNamesEveryForm) {
  const std::string usage = CommandLineUsage();
  // Each form must appear to the letter, brackets included, so rewording the usage text means
  // changing this list as well.
  for (const char* form : {"--window", "--host [PORT]", "--join HOST[:PORT] CODE", "--record FILE", "--replay FILE",
                           "--help", "--version", "48150",
                           "--internet", "UPnP", "NAT-PMP"})
    EXPECT_NE(usage.find(form), std::string::npos) << form;
  // With a start position of 0, `rfind` can match only at the very beginning, which makes this a
  // test of the prefix.
  EXPECT_EQ(usage.rfind("Usage: brastelon", 0), 0u);
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
}  // namespace brastelon
