// The manual page's list of messages (its DIAGNOSTICS) is the program's: every message the
// program can give is there, and nothing else.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/messages.h"

namespace brastelon {
namespace {

// The arguments of a man macro line: quoted or bare words.
std::vector<std::string> Arguments(const std::string& line) {
  std::vector<std::string> args;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      ++i;
    } else if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      args.push_back(line.substr(i + 1, end - i - 1));
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      const std::size_t end = line.find(' ', i);
      args.push_back(line.substr(i, end - i));
      i = end == std::string::npos ? line.size() : end;
    }
  }
  return args;
}

// A message as both sides are compared: every value put in (a %-conversion of the program's, an
// italic word of the manual's, with a path's file name after it) is "*".
std::string Shape(const std::string& text) {
  std::string shaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') continue;  // a troff minus
    shaped += text[i];
    if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i + 1 < text.size() && text[i + 1] != ' ') ++i;  // the file name after a path
    }
  }
  return shaped;
}

std::set<std::string> ManualMessages() {
  std::ifstream in(std::string(BRASTELON_SOURCE_DIR) + "/packaging/brastelon.6");
  std::set<std::string> messages;
  bool inDiagnostics = false, tag = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH", 0) == 0) inDiagnostics = line == ".SH DIAGNOSTICS";
    if (!inDiagnostics) continue;
    if (line == ".TP" || line == ".TQ") {
      tag = true;
      continue;
    }
    if (!tag) continue;
    tag = false;
    std::string text;
    if (line.rfind(".B ", 0) == 0) {
      for (const std::string& word : Arguments(line.substr(3))) text += (text.empty() ? "" : " ") + word;
    } else if (line.rfind(".BI ", 0) == 0) {
      const std::vector<std::string> args = Arguments(line.substr(4));
      for (std::size_t i = 0; i < args.size(); ++i) text += i % 2 == 0 ? args[i] : "*";
    } else {
      text = "(not a message: " + line + ")";
    }
    messages.insert(Shape(text));
  }
  return messages;
}

std::set<std::string> ProgramMessages() {
  std::set<std::string> messages;
  for (const char* message : messages::kAll) {
    std::string text;
    for (const char* c = message; *c; ++c) {
      if (c[0] == '%' && (c[1] == 's' || c[1] == 'd' || c[1] == 'u')) {
        text += '*';
        ++c;
      } else {
        text += *c;
      }
    }
    messages.insert(text);
  }
  return messages;
}

TEST(Manual, ListsEveryMessageOfTheProgramAndNoOther) {
  const std::set<std::string> manual = ManualMessages(), program = ProgramMessages();
  ASSERT_FALSE(manual.empty()) << "no messages found in the manual page";
  for (const std::string& m : program) EXPECT_TRUE(manual.count(m)) << "not in the manual: " << m;
  for (const std::string& m : manual) EXPECT_TRUE(program.count(m)) << "not the program's: " << m;
}

// The paragraph of an exit status in the manual's EXIT STATUS, its lines joined by spaces.
std::string ExitStatusText(const std::string& status) {
  std::ifstream in(std::string(BRASTELON_SOURCE_DIR) + "/packaging/brastelon.6");
  std::string text;
  bool inSection = false, tag = false, inStatus = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH", 0) == 0) inSection = line == ".SH \"EXIT STATUS\"";
    if (!inSection) continue;
    if (line == ".TP") {
      tag = true;
      inStatus = false;
    } else if (tag) {
      tag = false;
      inStatus = line == ".B " + status;
    } else if (inStatus) {
      text += (text.empty() ? "" : " ") + (line.rfind(".B ", 0) == 0 ? line.substr(3) : line);
    }
  }
  return text;
}

// Each way the start can fail, which ends with status 1, is named there.
TEST(Manual, TheExitStatusOfAFailedStartNamesItsCauses) {
  const std::string failed = ExitStatusText("1");
  ASSERT_FALSE(failed.empty()) << "no exit status 1 in the manual page";
  for (const char* cause : {"a replay that cannot be played", "\\-\\-record", "a join that could not start a match",
                            "the recording could not be saved", "the connection to the display was lost"}) {
    EXPECT_NE(failed.find(cause), std::string::npos) << "exit status 1 does not name " << cause << ": " << failed;
  }
}

}  // namespace
}  // namespace brastelon
