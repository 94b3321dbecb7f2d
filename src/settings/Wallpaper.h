#pragma once
// The wallpaper: the player's JPEG picture turned into the BMP file that the match shows.
#include <string>

namespace brastelon {

class TForm1;

// Converts the wallpaper.jpg that the game shows into its wallpaper.bmp, both where the game
// keeps them (GameFiles), as below; the 8-bit colour picture is for a screen that ran at 256
// colours or fewer when the program started.
void ConvertWallpaper(TForm1& Form1);

// Converts the JPEG file `jpgPath` (one or three components, baseline or progressive) into a
// Windows BMP file `bmpPath` at the picture's full size:
// - a colour picture gives a 24-bit BMP, or, when `lowColourScreen` (the screen ran at 8 bits
//   per pixel or fewer at start), an 8-bit BMP reduced to at most 236 colours by the decoder's
//   two-pass quantiser with Floyd-Steinberg dithering;
// - a greyscale picture always gives an 8-bit BMP of 236 grey levels (one-pass quantiser,
//   Floyd-Steinberg dithering).
// The pixels and the colour table are those that `djpeg -bmp` writes with the same settings.
// The BMP is written only after the picture decoded, and replaces an old one whole and
// atomically; on any failure the old file is left as it was.
//
// Errors (PlatformError), by message:
// - "Cannot open file <jpgPath>": the JPEG file is missing or unreadable;
// - "JPEG error #<code>": the decoder stopped, with libjpeg's message code (warnings, such as
//   for a picture whose data end early, are ignored);
// - "Unsupported JPEG picture (<n> colour components)": neither one nor three components;
// - "JPEG picture too large (<w>x<h>)": more than 512 MiB of pixel data, refused before decoding,
//   or more than 512 MiB of decoder memory (a progressive picture holds all its coefficients, the
//   colour reduction the whole picture), refused when decoding starts;
// - "Cannot create file <bmpPath>": the folder or an existing BMP file is not writable;
// - "Stream write error": writing the BMP stopped short (disk full);
// - "Out of memory": the pixel buffer could not be had.
void ConvertJpegToBmp(const std::string& jpgPath, const std::string& bmpPath, bool lowColourScreen);

}  // namespace brastelon
