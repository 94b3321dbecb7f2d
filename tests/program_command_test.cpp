// How the host's join line names the program: "brastelon" where a shell finds this very file by
// that name, otherwise the file's own path, which runs from any folder as it is printed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/system/program_folder.h"
#include "support/files.h"

namespace brastelon {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteFile;

void Program(const std::string& path, const std::string& body = "#!/bin/sh\n") {
  fs::create_directories(fs::path(path).parent_path());
  WriteFile(path, body);
  ::chmod(path.c_str(), 0755);
}

TEST(ProgramCommand, BrastelonWhereThePathFindsThisFileElseItsOwnPath) {
  TempFolder root;
  const std::string built = root / "checkout/build/brastelon";  // a copy built in a checkout
  Program(built);
  Program(root / "usr/games/brastelon", "#!/bin/sh\necho installed\n");  // another copy, installed
  fs::create_directories(root / "bin");
  fs::create_symlink(built, root / "bin/brastelon");  // a link to the built one
  Program(root / "tools/brastelon");
  ::chmod((root / "tools/brastelon").c_str(), 0644);  // not a program
  const std::string spaced = root / "My Games/it's/brastelon";
  Program(spaced);

  struct Case {
    std::string program, path, command;
  };
  const std::string games = root / "usr/games", bin = root / "bin", tools = root / "tools";
  const Case cases[] = {
      {built, games, built},                           // the PATH's brastelon is another copy
      {built, "", built},                              // no brastelon on PATH (the working folder is not it)
      {built, bin, "brastelon"},                       // found through a link to this file
      {built, tools + ":" + bin, "brastelon"},         // a file that cannot run is passed over
      {built, games + ":" + bin, built},               // the first found is the one a shell runs
      {built, bin + ":" + games, "brastelon"},
      {root / "usr/games/brastelon", games, "brastelon"},  // the installed copy
      {spaced, games, "'" + root.Path() + "My Games/it'\\''s/brastelon'"},  // quoted for the shell
      {"brastelon", games, "brastelon"},               // the system did not say where the file is
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgramCommand(c.program, c.path.c_str()), c.command) << c.program << " with PATH=" << c.path;
  EXPECT_EQ(ProgramCommand(built, nullptr), built) << "no PATH at all";
}

}  // namespace
}  // namespace brastelon
