// The settings file: integer text, the INI reading and writing rules, and safe saving.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/errors.h"
#include "platform/files/files.h"
#include "support/child.h"
#include "settings/IniFile.h"

namespace brastelon {
namespace {

using testing::HandToChild;
using testing::MessageInChild;

// An empty optional marks text that is refused, so a refused word can't be mistaken for a valid 0.
// Hexadecimal is judged by its value, not its digit count: "$00000000ff" has ten digits and gives
// 255, while "$100000000" needs a 33rd bit and is refused. Decimal text must fit the signed range,
// so "2147483648" is refused although 0x80000000 is accepted as INT32_MIN.
TEST(IntegerTextTest, ReadsOnlyWhatTheRuleAllows) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  const Case cases[] = {
      // resolution
      {"1", 1}, {"2", 2}, {"256", 256}, {"257", 257}, {"-255", -255},
      {"0x1", 1}, {"$1", 1}, {"x1", 1},
      {"1.0", std::nullopt}, {"1 a", std::nullopt}, {"word", std::nullopt}, {"", std::nullopt},
      // v_right and 3d_sound
      {"349", 349}, {"350", 350}, {"550", 550}, {"551", 551}, {"0", 0}, {"-1", -1},
      {"false", std::nullopt}, {"no", std::nullopt},
      // hexadecimal, as a 32-bit pattern
      {"X1f", 31}, {"0XfF", 255}, {"$FFFFFFFF", -1}, {"0xFFFFFFFF", -1}, {"x80000000", INT32_MIN},
      {"$00000000ff", 255}, {"$100000000", std::nullopt}, {"0x100000000", std::nullopt},
      {"0x", std::nullopt}, {"$", std::nullopt}, {"x", std::nullopt}, {"$g", std::nullopt},
      {"$-1", std::nullopt}, {"-$1", std::nullopt}, {"-0x1", std::nullopt}, {"0x0x1", std::nullopt},
      // decimal range and signs
      {"2147483647", INT32_MAX}, {"2147483648", std::nullopt}, {"-2147483648", INT32_MIN},
      {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt}, {"+7", 7},
      {"007", 7}, {"+", std::nullopt}, {"-", std::nullopt}, {"--1", std::nullopt},
      // blanks: leading spaces only, nothing after the digits
      {"  12", 12}, {" -3", -3}, {"  0x10", 16}, {"   ", std::nullopt},
      {"\t12", std::nullopt}, {"12 ", std::nullopt}, {"12\t", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseIntegerText(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

// Gives each test a new folder of its own. path_ names a Config.ini there that does not exist
// until a test calls Put or saves, so a test without Put starts with no settings file.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a modifiable
    // string and is copied to dir_ only afterwards.
    std::string pattern = ::testing::TempDir() + "brastelon-ini-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/Config.ini";
  }
  // A test may end, even early by a skip, with the folder read-only. Its entries could then not be
  // deleted by an ordinary user, so write permission comes back first.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    std::filesystem::remove_all(dir_);
  }

  // Replaces the whole file. The stream is a temporary, closed at the end of the statement, so the
  // bytes are in the file before the caller goes on.
  void Put(const std::string& bytes) const {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  // Binary, so that \r\n and \n stay distinguishable in comparisons. A file that cannot be opened
  // gives an empty string, not a failure.
  std::string Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // In directory order, unsorted: enough here, as the tests expect at most one name.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  std::string dir_;
  std::string path_;
};

TEST_F(IniFileTest, ReadsEntriesByNameInAnyCase) {
  const std::string longValue(3000, 'a');
  // The first section holds a decoy: resolution=5 must not be found under "options". The wanted
  // header differs in case and has blanks inside its brackets, and the line ends are mixed on
  // purpose.
  Put("[other]\r\nresolution=5\r\n"
      "[ OPTIONS ]\r\n"
      "RESOLUTION=1\r\n"
      "  volume = -300  \r\n"
      "; v_right=999\r\n"
      "v_right=500\n"
      "v_right=600\r\n"
      "long=" + longValue + "\r\n"
      "empty=\r\n"
      "3d_sound=0\r\n"
      "word=no");
  const TIniFile ini(path_);
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  };
  // "default" as the expected value means that no entry was found. An entry that is present but
  // empty gives "" instead, and the value of 3000 letters comes back cut to 2047.
  const Case cases[] = {
      {"options", "resolution", "1"},
      {"Options", "VOLUME", "-300"},
      {"options", "v_right", "500"},  // a comment is no entry; the first of two counts
      {"options", "long", std::string(2047, 'a')},
      {"options", "empty", ""},
      {"options", "word", "no"},  // a last line without a line break
      {"options", "missing", "default"},
      {"nosuch", "resolution", "default"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.value) << c.section << "/" << c.key;
  }
  // Numbers fall back more readily than strings: "empty" exists, yet holds no integer, so the
  // given 450 is returned.
  EXPECT_EQ(ini.ReadInteger("options", "volume", 0), -300);
  EXPECT_EQ(ini.ReadInteger("options", "empty", 450), 450);
  EXPECT_EQ(ini.ReadInteger("options", "missing", 450), 450);
  EXPECT_FALSE(ini.ReadBool("options", "3d_sound", true));
  // "no" is not integer text, so it does not mean false: the default, true, stands.
  EXPECT_TRUE(ini.ReadBool("options", "word", true));
  EXPECT_TRUE(ini.ReadBool("options", "resolution", false));

  // A file that does not exist reads like one without entries: the defaults come back and nothing
  // is thrown.
  const TIniFile missing(dir_ + "/none.ini");
  EXPECT_EQ(missing.ReadString("options", "resolution", "x"), "x");
  EXPECT_EQ(missing.ReadInteger("options", "v_right", 450), 450);
  EXPECT_TRUE(missing.ReadBool("options", "3d_sound", true));
}

TEST_F(IniFileTest, NewFileHoldsTheFourEntriesInOrder) {
  TIniFile ini(path_);
  ini.WriteInteger("options", "resolution", 0);
  ini.WriteInteger("options", "volume", 0);
  ini.WriteInteger("options", "v_right", 450);
  ini.WriteBool("options", "3d_sound", true);
  ini.UpdateFile();
  EXPECT_EQ(Bytes(), "[options]\r\nresolution=0\r\nvolume=0\r\nv_right=450\r\n3d_sound=1\r\n");

  // The mask can only be read by setting it, so it is put back at once. A new file should have
  // 0666 less the mask, for example 0644 with a mask of 022.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);

  // The default 12345 is none of the values written, so a read that fell back to it would show.
  for (int32_t value : {INT32_MIN, -10000, -1, 0, 450, INT32_MAX}) {
    ini.WriteInteger("options", "volume", value);
    ini.UpdateFile();
    EXPECT_EQ(ini.ReadString("options", "volume", ""), std::to_string(value));
    EXPECT_EQ(ini.ReadInteger("options", "volume", 12345), value);
  }
  ini.WriteBool("options", "3d_sound", false);
  ini.UpdateFile();
  EXPECT_EQ(ini.ReadString("options", "3d_sound", ""), "0");
}

TEST_F(IniFileTest, WritingChangesOnlyItsEntry) {
  Put("; settings\r\n"
      "[video]\r\nmode=7\r\n\r\n"
      "[Options]\r\nRESOLUTION=7\r\nvolume = 100\n; note\r\n\r\n"
      "[sound]\r\nlast=1");
  ::chmod(path_.c_str(), 0640);
  TIniFile ini(path_);
  ini.WriteInteger("options", "resolution", 0);   // in place, spelling kept
  // What stands up to the equals sign is kept and all after it is replaced, the blank included:
  // "volume = 100" becomes "volume =-2500".
  ini.WriteInteger("options", "volume", -2500);   // in place, line break kept
  // Empty lines at a section's end do not count as its last line: the entry goes after "; note"
  // and before the blank line that separates [sound].
  ini.WriteInteger("options", "v_right", 450);    // after the section's last line
  ini.WriteBool("SOUND", "enabled", true);        // after a last line without a line break
  // The value ends at its first line break, so only "k=v" is written and "[evil]" cannot become a
  // section header.
  ini.WriteString("new", "k", "v\r\n[evil]");     // a new section; a value is one line
  ini.UpdateFile();
  EXPECT_EQ(Bytes(),
            "; settings\r\n"
            "[video]\r\nmode=7\r\n\r\n"
            "[Options]\r\nRESOLUTION=0\r\nvolume =-2500\n; note\r\nv_right=450\r\n\r\n"
            "[sound]\r\nlast=1\r\nenabled=1\r\n"
            "[new]\r\nk=v\r\n");
  // The mode given before the save must survive it, not turn into that of a newly made file.
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"Config.ini"});
}

TEST_F(IniFileTest, ASaveOfSeveralEntriesGivesEachItsOwnLine) {
  // Entries written together into one replacement: new ones after their section's last line,
  // however that line ends, and after a value replaced on that very line.
  struct Case {
    const char* before;
    const char* after;
  };
  // An unfinished last line gets its line break before anything is added. In the third case the
  // old line keeps its \n, the added one ends in \r\n, and [x] moves down behind it.
  const Case cases[] = {
      {"[options]\r\nresolution=", "[options]\r\nresolution=0\r\nvolume=-1\r\n"},
      {"[options]\r\nresolution=7", "[options]\r\nresolution=0\r\nvolume=-1\r\n"},
      {"[options]\nresolution=\n[x]\n", "[options]\nresolution=0\nvolume=-1\r\n[x]\n"},
      {"[OPTIONS]", "[OPTIONS]\r\nresolution=0\r\nvolume=-1\r\n"},
      {"; none", "; none\r\n[options]\r\nresolution=0\r\nvolume=-1\r\n"},
      {"", "[options]\r\nresolution=0\r\nvolume=-1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    Put(c.before);
    TIniFile ini(path_);
    ini.WriteInteger("options", "resolution", 0);
    // Names match in any case, so this and the next write are one entry. It keeps the spelling
    // first written, "volume", with the later value -1.
    ini.WriteInteger("Options", "volume", 5);
    ini.WriteInteger("options", "VOLUME", -1);  // the same entry again: its last value counts
    EXPECT_EQ(ini.ReadInteger("options", "volume", 0), -1) << "read before the file is written";
    ini.UpdateFile();
    EXPECT_EQ(Bytes(), c.after);
    // A new object has no pending writes, so this value can only come from the file.
    EXPECT_EQ(TIniFile(path_).ReadInteger("options", "volume", 0), -1);
  }
}

TEST_F(IniFileTest, AByteOrderMarkIsNoPartOfTheFirstLineAndASaveKeepsIt) {
  // An editor that saves in UTF-8 may put EF BB BF before "[options]".
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    std::string before;
    std::string after;  // once resolution=1 and v_right=400 are written
  };
  // With the mark alone, the new section follows it directly, with no line break between. The last
  // case has no mark, and none may be added.
  const Case cases[] = {
      {mark + "[options]\r\nresolution=0\r\nvolume=-300\r\n",
       mark + "[options]\r\nresolution=1\r\nvolume=-300\r\nv_right=400\r\n"},
      {mark + "\r\n[Options]\nvolume=-300", mark + "\r\n[Options]\nvolume=-300\r\nresolution=1\r\nv_right=400\r\n"},
      {mark, mark + "[options]\r\nresolution=1\r\nv_right=400\r\n"},
      {"[options]\r\nvolume=-300\r\n", "[options]\r\nvolume=-300\r\nresolution=1\r\nv_right=400\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.before));
    Put(c.before);
    TIniFile ini(path_);
    // Read before any write: were the mark taken as part of the header line, the first case would
    // not find its section and would give 0.
    if (c.before.find("volume") != std::string::npos) {
      EXPECT_EQ(ini.ReadInteger("options", "volume", 0), -300);
    }
    ini.WriteInteger("options", "resolution", 1);
    ini.WriteInteger("options", "v_right", 400);
    ini.UpdateFile();
    EXPECT_EQ(Bytes(), c.after);
    const TIniFile again(path_);
    EXPECT_EQ(again.ReadInteger("options", "resolution", 0), 1);
    EXPECT_EQ(again.ReadInteger("options", "v_right", 450), 400);
  }
}

TEST_F(IniFileTest, UnwritableFileOrFolder) {
  const std::string before = "[options]\r\nresolution=1\r\n";
  struct Case {
    const char* name;
    mode_t fileMode;  // 0: no file
    mode_t folderMode;
    bool saved;
  };
  // In the first case the folder is writable, so a new file could be renamed over the old one. The
  // save must still be refused, because the file itself is read-only.
  const Case cases[] = {
      {"read-only file", 0444, 0755, false},
      {"no file in a read-only folder", 0, 0555, false},
      // The file is rewritten where it lies when no new file can be made beside it.
      {"writable file in a read-only folder", 0644, 0555, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::chmod(dir_.c_str(), 0700);
    // Needs the folder writable again after the case before; a file that is not there is no error.
    // The folder's final mode is set last, since no file could be made in a folder of mode 0555.
    std::filesystem::remove(path_);
    HandToChild(dir_);
    if (c.fileMode) {
      Put(before);
      HandToChild(path_);
      ::chmod(path_.c_str(), c.fileMode);
    }
    ::chmod(dir_.c_str(), c.folderMode);
    // File modes do not hold back root, so the save has to run as an unprivileged user. No message
    // at all means that this was not possible; an empty one means that the save raised no error.
    const std::optional<std::string> message = MessageInChild(true, [this] {
      TIniFile ini(path_);
      ini.WriteInteger("options", "resolution", 0);
      ini.UpdateFile();
    });
    if (!message) {
      GTEST_SKIP() << "cannot run as an unprivileged user";
    }
    ::chmod(dir_.c_str(), 0700);
    EXPECT_EQ(*message, c.saved ? "" : "Unable to write to " + path_);
    EXPECT_EQ(FolderNames(), c.fileMode ? std::vector<std::string>{"Config.ini"} : std::vector<std::string>{});
    if (c.fileMode) {
      EXPECT_EQ(Bytes(), c.saved ? "[options]\r\nresolution=0\r\n" : before);
    }
  }
}

TEST_F(IniFileTest, ASaveStoppedAtAnyStepLeavesTheOldOrTheNewFileAndTheNextStartNoTemporaryFile) {
  // A file with other sections around the entry, replaced through a temporary file beside it.
  std::string others;
  // These sections come to 50890 bytes, so the save has far more to write than the one entry that
  // changes.
  for (int i = 0; i < 2000; ++i) others += "[section" + std::to_string(i) + "]\r\nkey=value\r\n";
  Put(others);
  TIniFile ini(path_);
  // Both versions are made by real saves, so fileB is exactly what the stopped saver would write.
  // They differ only in the payload's letters and have the same size, which is why whole contents
  // are compared, not lengths.
  ini.WriteString("options", "payload", std::string(4000, 'a'));
  ini.UpdateFile();
  const std::string fileA = Bytes();
  ini.WriteString("options", "payload", std::string(4000, 'b'));
  ini.UpdateFile();
  const std::string fileB = Bytes();

  // The first function puts the old file back, the second is the save to be stopped, and the third
  // checks what is left, returning false once an expectation has failed.
  const testing::StoppedSaves stopped = testing::StopAtEveryStep(
      [&] { Put(fileA); },
      [&] {
        TIniFile saver(path_);
        saver.WriteString("options", "payload", std::string(4000, 'b'));
        saver.UpdateFile();
      },
      [&](unsigned step, bool finished) {
        // Read before the leftovers are removed, so the file has to be whole without help from
        // that cleaning. Once the save has finished, the old contents no longer pass.
        const std::string now = Bytes();
        EXPECT_TRUE(now == fileA || now == fileB) << "stopped after step " << step << ": " << now.size() << " bytes";
        if (finished) {
          EXPECT_EQ(now, fileB);
        }
        RemoveLeftoverTemporaries(path_);  // what the next start does first
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"Config.ini"}) << "stopped after step " << step;
        return !HasFailure();
      });
  // The minimum number of steps below keeps the test from passing when hardly any stops took
  // place.
  EXPECT_EQ(stopped.failure, "");
  // Making the file, taking its room, writing, flushing, renaming, flushing the folder.
  EXPECT_GE(stopped.steps, 6u);
}

}  // namespace
}  // namespace brastelon
