#pragma once
// Small files for tests: a temporary program folder and JPEG pictures.
#include <cstdint>
#include <functional>
#include <string>

namespace brastelon::testing {

// A fresh folder that is removed with everything in it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // With its trailing separator, as the program folder is given.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

struct Rgb {
  uint8_t r, g, b;
};

// Writes a baseline colour JPEG whose pixel (x, y) is colour(x, y).
void WriteJpeg(const std::string& path, int width, int height, const std::function<Rgb(int, int)>& colour,
               int quality = 95);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace brastelon::testing
