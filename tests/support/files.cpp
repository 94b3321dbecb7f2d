/*
 * Gives tests a temporary folder that lives as long as its object, and reads and writes whole
 * files in it or elsewhere, JPEG pictures included.
 */
#include "support/files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "support/jpeg_writer.h"


namespace brastelon::testing {

TempFolder::TempFolder() {
  // mkdtemp replaces the X's in place, so `pattern` then holds the real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "brastelon-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteJpeg(const std::string& path, int width, int height, const std::function<Rgb(int, int)>& colour,
               int quality) {
  const bool written = WriteJpegFile(path, unsigned(width), unsigned(height), {.quality = quality},
                                     [&](unsigned y, unsigned char* row) {
                                       // Called for each row; the colour function is asked once
                                       // per pixel, giving three bytes each.
                                       for (int x = 0; x < width; ++x) {
                                         const Rgb p = colour(x, int(y));
                                         row[std::size_t(x) * 3] = p.r;
                                         row[std::size_t(x) * 3 + 1] = p.g;
                                         row[std::size_t(x) * 3 + 2] = p.b;
                                       }
                                     });
  if (!written) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as "", the same as an empty one.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace brastelon::testing
