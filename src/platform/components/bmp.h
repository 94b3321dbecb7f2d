#pragma once
// Windows bitmaps read into pictures: the game's own, held in memory, and the match background.
#include <climits>
#include <cstddef>
#include <string>

#include "platform/drawing/picture.h"

namespace brastelon {

// Reads a BMP held in memory; throws PlatformError("Bitmap image is not valid").
Picture LoadBmpFromMemory(const void* data, std::size_t size);

// Reads the top-left part of a BMP file, at most maxWidth x maxHeight pixels of it: only those
// rows are read from the file, each kept row at once. The file is an uncompressed Windows bitmap
// of 8 bits per pixel with a colour table, or of 24 or 32 bits per pixel, rows bottom-up or
// top-down. Throws "Cannot open file %s" (missing, unreadable, not a regular file) or "Bitmap
// image is not valid" (anything else, a file shorter than its header says included).
Picture LoadBmpFile(const std::string& path, int maxWidth = INT_MAX, int maxHeight = INT_MAX);

}  // namespace brastelon
