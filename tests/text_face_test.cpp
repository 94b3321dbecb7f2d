// Which font file the canvas draws a font name with, among the fonts of a fontconfig setup of the
// test's own: never a Liberation Sans older than 2.0 (fonts-liberation beside fonts-liberation2
// on Debian 12 has the same family name), and the program's own face where nothing fits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/embedded_assets.h"
#include "platform/components/canvas.h"

namespace brastelon {
namespace {

namespace fs = std::filesystem;

uint32_t ReadBig32(const std::vector<char>& bytes, std::size_t at) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// A copy of the face with the revision of its head table set to 1.07, as Liberation Sans 1.07
// (Debian's fonts-liberation) has: the same family name, an older version.
void WriteOlderCopy(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 12u) << from;
  const uint32_t tables = ReadBig32(bytes, 4) >> 16;
  std::size_t head = 0;
  for (uint32_t i = 0; i < tables; ++i)
    if (ReadBig32(bytes, 12 + 16 * i) == 0x68656164) head = ReadBig32(bytes, 12 + 16 * i + 8);  // "head"
  ASSERT_NE(head, 0u) << "no head table in " << from;
  const uint32_t revision = 0x00011200;  // 1.07 in 16.16 fixed point
  for (std::size_t i = 0; i < 4; ++i) bytes.at(head + 4 + i) = static_cast<char>(revision >> (24 - 8 * i));
  std::ofstream(to, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TextFaces : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/brastelon-faces-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    fs::create_directories(root_ / "new");
    fs::create_directories(root_ / "old");
    fs::create_directories(root_ / "none");
    // The face this build was made for: Liberation Sans 2 (fonts-liberation2).
    fs::create_symlink(BRASTELON_FACE_FILE, root_ / "new/LiberationSans-Regular.ttf");
    WriteOlderCopy(BRASTELON_FACE_FILE, root_ / "old/LiberationSans-Regular.ttf");
  }
  void TearDown() override { fs::remove_all(root_); }

  // A fontconfig configuration of these folders only, in this order.
  std::string FontSetup(const std::string& name, const std::vector<std::string>& folders) {
    const fs::path file = root_ / (name + ".conf");
    std::ofstream out(file);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const std::string& folder : folders) out << "  <dir>" << (root_ / folder).string() << "</dir>\n";
    out << "  <cachedir>" << (root_ / "cache").string() << "</cachedir>\n</fontconfig>\n";
    return file.string();
  }
  std::string In(const std::string& folder) const { return (root_ / folder / "LiberationSans-Regular.ttf").string(); }

  fs::path root_;
};

TEST_F(TextFaces, NeverAnOlderLiberationSansAndTheProgramsOwnWhereNothingFits) {
  // The program's own: the copy it carries, or (a build without it) the system's file it was built for.
  const TextFace own = FindEmbeddedFile("LiberationSans-Regular.ttf") ? TextFace{"", true} : TextFace{BRASTELON_FACE_FILE, false};
  const TextFace newer{In("new"), false};
  struct Case {
    const char* setup;
    std::vector<std::string> folders;
    const char* name;
    TextFace wanted;
  };
  const Case cases[] = {
      {"new", {"new"}, "arial", newer},
      {"new-by-name", {"new"}, "Liberation Sans", newer},
      {"old-first", {"old", "new"}, "arial", newer},
      {"new-first", {"new", "old"}, "arial", newer},
      {"old-only", {"old"}, "arial", own},
      {"old-by-name", {"old"}, "Liberation Sans", own},
      {"nothing", {"none"}, "arial", own},
      {"other-metrics", {"new"}, "Times New Roman", own},
  };
  for (const Case& c : cases) {
    const TextFace face = FaceForFontName(c.name, FontSetup(c.setup, c.folders));
    EXPECT_EQ(face.File, c.wanted.File) << c.setup << ", \"" << c.name << "\"";
    EXPECT_EQ(face.BuiltIn, c.wanted.BuiltIn) << c.setup << ", \"" << c.name << "\"";
  }
}

}  // namespace
}  // namespace brastelon
