/*
 * Decodes BMP data through SDL into a Picture with no padding between rows. LoadBmpFile reads the
 * whole file and passes its bytes to LoadBmpFromMemory, which brings any depth SDL can read to 24
 * bits.
 */
#include "platform/picture.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"

namespace brastelon {

Picture LoadBmpFromMemory(const void* data, std::size_t size) {
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  // The 1 makes SDL close `rw` whether or not the load succeeds.
  SDL_Surface* loaded = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
  if (!loaded) throw PlatformError("Bitmap image is not valid");
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(loaded);
  if (!rgb) throw PlatformError("Bitmap image is not valid");
  Picture p;
  p.Width = rgb->w;
  p.Height = rgb->h;
  p.Rgb.resize(std::size_t(p.Width) * std::size_t(p.Height) * 3);
  // SDL may pad its rows: three pixels take 9 bytes but a pitch of 12. Copying row by row leaves
  // the padding out.
  for (int y = 0; y < p.Height; ++y) {
    const auto* row = static_cast<const uint8_t*>(rgb->pixels) + std::size_t(y) * std::size_t(rgb->pitch);
    std::copy(row, row + std::size_t(p.Width) * 3, p.Rgb.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(p.Width) * 3));
  }
  SDL_FreeSurface(rgb);
  return p;
}

Picture LoadBmpFile(const std::string& path) {
  // Missing, unreadable or stopped short, the file is one the game cannot open.
  std::string bytes;
  if (ReadFileWhole(path, bytes) != FileReadResult::kRead)
    throw PlatformError(Format("Cannot open file %s", path.c_str()));
  return LoadBmpFromMemory(bytes.data(), bytes.size());
}

}  // namespace brastelon
