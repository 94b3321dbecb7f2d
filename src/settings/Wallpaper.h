#pragma once
// The wallpaper: the player's JPEG picture turned into the BMP file that the match shows.
#include <optional>
#include <string>

#include "platform/base/errors.h"
#include "platform/drawing/picture.h"

namespace brastelon {

struct GameFiles;

// Converts the wallpaper.jpg that the game shows into its wallpaper.bmp, both where the game
// keeps them (GameFiles), as below; the 8-bit colour picture is for a screen that ran at 256
// colours or fewer when the program started. An installed copy whose wallpaper.bmp cannot be
// made (a read-only home, a folder refused, which its caller says) converts the picture without
// the file: the result is then the match background, the top-left maxWidth x maxHeight of what
// the file would have held; nullopt when the file was written.
std::optional<Picture> ConvertWallpaper(const GameFiles& files, bool lowColourScreen, int maxWidth, int maxHeight);

// The error of a wallpaper.bmp that cannot be created.
class WallpaperNotCreated : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// Converts the JPEG file `jpgPath` (one or three components, baseline or progressive) into a
// Windows BMP file `bmpPath` at the picture's full size:
// - a colour picture gives a 24-bit BMP, or, when `lowColourScreen` (the screen ran at 8 bits
//   per pixel or fewer at start), an 8-bit BMP reduced to at most 236 colours by the decoder's
//   two-pass quantiser with Floyd-Steinberg dithering;
// - a greyscale picture always gives an 8-bit BMP of 236 grey levels (one-pass quantiser,
//   Floyd-Steinberg dithering).
// The pixels and the colour table are those that `djpeg -bmp` writes with the same settings.
//
// The cost stays within what a real picture needs, whatever the file holds: the JPEG file is read
// as it is decoded, never past the size it had when opened; the rows go into the new BMP file as
// they are decoded, and that file replaces the old one only when it is whole (keeping the old
// one's owner, group and mode; it is not synced, being made again at every start). On any
// failure the old file is left as it was.
//
// Errors (PlatformError), by message:
// - "Cannot open file <jpgPath>": the JPEG file is missing, unreadable or not a regular file;
// - "JPEG error #<code>": the decoder stopped, with libjpeg's message code (warnings, such as
//   for a picture whose data end early, are ignored);
// - "Unsupported JPEG picture (<n> colour components)": neither one nor three components;
// - "JPEG picture too large (<w>x<h>)": a BMP of more than 4 GiB (the format's sizes are 32
//   bits), or more than kMaxWholePicturePixels for a picture that the decoder holds whole
//   (progressive or in several scans, or reduced by the two-pass quantiser) or that is
//   arithmetic-coded; all refused before decoding;
// - "JPEG file too short for a <w>x<h> picture": fewer bits of data than the picture has 8x8
//   blocks, which no picture coded with Huffman tables can be (refused before decoding; a picture
//   that is merely cut short converts as far as it goes);
// - "JPEG picture has more than <kMaxScans> scans";
// - "Cannot create file <bmpPath>": the folder or an existing BMP file is not writable;
// - "Stream write error": writing the BMP stopped short (disk full);
// - "Out of memory".
void ConvertJpegToBmp(const std::string& jpgPath, const std::string& bmpPath, bool lowColourScreen);

// The same conversion without a file: the top-left maxWidth x maxHeight of the BMP that
// ConvertJpegToBmp writes, as LoadBmpFile reads it, with the same errors but for the file's.
Picture ConvertJpegToPicture(const std::string& jpgPath, bool lowColourScreen, int maxWidth, int maxHeight);

// The picture sizes the conversion refuses above, as the README states them.
constexpr unsigned long long kMaxWholePicturePixels = 50'000'000;
constexpr int kMaxScans = 100;

}  // namespace brastelon
