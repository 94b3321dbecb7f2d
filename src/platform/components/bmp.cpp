/*
 * Turns Windows bitmaps into tightly packed pictures, top row first, three bytes per pixel with
 * red first. Bitmaps in memory are decoded whole by SDL, while bitmap files are parsed by hand so
 * that only the headers, the colour table and the kept rows are read. The file route checks the
 * header against the file's size before it reserves pixel memory. Either route reports a bitmap it
 * rejects as a PlatformError.
 */
#include "platform/components/bmp.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/base/errors.h"
#include "platform/files/files.h"
#include "platform/base/messages.h"

namespace brastelon {

Picture LoadBmpFromMemory(const void* data, std::size_t size) {
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  // The 1 makes SDL close rw whether or not loading succeeds, so it is not closed again here.
  SDL_Surface* loaded = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
  if (!loaded) throw PlatformError(messages::kBitmapNotValid);
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(loaded);
  if (!rgb) throw PlatformError(messages::kBitmapNotValid);
  Picture p;
  p.Width = rgb->w;
  p.Height = rgb->h;
  p.Rgb.resize(std::size_t(p.Width) * std::size_t(p.Height) * 3);
  for (int y = 0; y < p.Height; ++y) {
    // SDL may pad its rows, so pitch can exceed Width * 3 and the rows are copied one at a time.
    const auto* row = static_cast<const uint8_t*>(rgb->pixels) + std::size_t(y) * std::size_t(rgb->pitch);
    std::copy(row, row + std::size_t(p.Width) * 3, p.Rgb.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(p.Width) * 3));
  }
  SDL_FreeSurface(rgb);
  return p;
}

namespace {

[[noreturn]] void NotValid() { throw PlatformError(messages::kBitmapNotValid); }

// Assembled byte by byte: the fields are little-endian and some, such as the one at offset 10, are
// not 4-byte aligned.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Reads exactly `size` bytes at `offset`, or finds the file not valid.
void ReadExactly(const ReadableFile& file, uint64_t offset, uint8_t* data, std::size_t size) {
  // A read may return fewer bytes than asked, so the rest is requested again; zero or a negative
  // result ends the loop by throwing.
  while (size > 0) {
    const long n = file.ReadAt(offset, data, size);
    if (n <= 0) NotValid();
    offset += uint64_t(n);
    data += n;
    size -= std::size_t(n);
  }
}

// The kept rows are read with one read where they lie close together, else row by row.
constexpr uint64_t kOneReadLimit = uint64_t{16} << 20;

}  // namespace

Picture LoadBmpFile(const std::string& path, int maxWidth, int maxHeight) {
  ReadableFile file;
  if (file.Open(path) != FileReadResult::kRead) throw PlatformError(Format(messages::kCannotOpenFile, path.c_str()));

  // The file header and the information header (40 bytes, or one of its longer successors).
  uint8_t header[54];
  if (file.Size() < sizeof header) NotValid();
  ReadExactly(file, 0, header, sizeof header);
  const uint32_t dataOffset = Get32(header + 10);
  const uint32_t infoSize = Get32(header + 14);
  const auto width = static_cast<int32_t>(Get32(header + 18));
  const auto height = static_cast<int32_t>(Get32(header + 22));
  const uint16_t planes = Get16(header + 26);
  const uint16_t bits = Get16(header + 28);
  const uint32_t compression = Get32(header + 30);
  const uint32_t coloursUsed = Get32(header + 46);
  // A negative height is accepted: it marks rows stored top-down.
  if (header[0] != 'B' || header[1] != 'M' || infoSize < 40 || infoSize > 1024 || planes != 1 || compression != 0 ||
      (bits != 8 && bits != 24 && bits != 32) || width <= 0 || height == 0 || height == INT32_MIN) {
    NotValid();
  }
  const bool bottomUp = height > 0;
  const uint64_t rows = bottomUp ? uint64_t(height) : uint64_t(-int64_t(height));
  // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 *
  // 4 = 16 bytes.
  const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
  // Width and rows are below 2^31 and a pixel has at most 32 bits, so this 64-bit sum cannot wrap.
  if (uint64_t(dataOffset) + stride * rows > file.Size()) NotValid();

  // The colour table of an 8-bit picture: blue, green, red and a spare byte per entry; indices
  // beyond it are black.
  std::array<uint8_t, 256 * 4> table{};
  if (bits == 8) {
    const uint64_t tableAt = 14 + uint64_t(infoSize);
    // A count of 0 means the full 256 entries; larger counts are cut to the table's size.
    const uint32_t entries = coloursUsed == 0 || coloursUsed > 256 ? 256 : coloursUsed;
    if (tableAt + uint64_t(entries) * 4 > dataOffset) NotValid();
    ReadExactly(file, tableAt, table.data(), std::size_t(entries) * 4);
  }

  Picture p;
  // Limits below 1 count as 1, so the picture is never empty.
  p.Width = std::min(width, std::max(maxWidth, 1));
  p.Height = int(std::min<uint64_t>(rows, uint64_t(std::max(maxHeight, 1))));
  const std::size_t keptBytes = std::size_t(p.Width) * bits / 8;
  p.Rgb.resize(std::size_t(p.Width) * std::size_t(p.Height) * 3);

  // The picture's top row first: the last rows of the file when they are stored bottom-up.
  const uint64_t firstKept = bottomUp ? rows - uint64_t(p.Height) : 0;
  const uint64_t span = stride * uint64_t(p.Height);
  std::vector<uint8_t> block;
  const bool oneRead = span <= kOneReadLimit;
  // Row by row, the buffer holds just the kept pixels of one row, without the columns cut off or
  // the padding.
  block.resize(oneRead ? std::size_t(span) : keptBytes);
  if (oneRead) ReadExactly(file, dataOffset + firstKept * stride, block.data(), block.size());
  for (int y = 0; y < p.Height; ++y) {
    const uint64_t fileRow = bottomUp ? rows - 1 - uint64_t(y) : uint64_t(y);
    const uint8_t* src;
    if (oneRead) {
      src = block.data() + std::size_t((fileRow - firstKept) * stride);
    } else {
      ReadExactly(file, dataOffset + fileRow * stride, block.data(), keptBytes);
      src = block.data();
    }
    uint8_t* dst = p.Rgb.data() + std::size_t(y) * std::size_t(p.Width) * 3;
    for (int x = 0; x < p.Width; ++x, dst += 3) {
      // Table entries and direct pixels both start blue, green, red, so one swap serves all
      // depths; a fourth byte is ignored.
      const uint8_t* bgr = bits == 8 ? &table[std::size_t(src[x]) * 4] : src + std::size_t(x) * (bits / 8);
      dst[0] = bgr[2];
      dst[1] = bgr[1];
      dst[2] = bgr[0];
    }
  }
  return p;
}

}  // namespace brastelon
