#include "settings/Wallpaper.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "app/Form1.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace brastelon {
namespace {

constexpr uint64_t kMaxPixelBytes = uint64_t{512} << 20;  // far beyond any screen
// The decoder's own memory: a progressive picture keeps all its coefficients, the colour
// reduction the whole decoded picture; a few hundred bytes of file may ask for gigabytes.
constexpr long kMaxDecoderBytes = 512L << 20;
constexpr int kPaletteColours = 236;
constexpr std::size_t kHeadersSize = 14 + 40;
constexpr std::size_t kColourTableSize = 256 * 4;

// libjpeg's error handling: an error jumps back to the decoding routine with its message code;
// warnings (damaged or truncated data that the decoder makes up for) are ignored.
struct ErrorManager {
  jpeg_error_mgr pub;  // first member: libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf jump;
};

[[noreturn]] void StopDecoding(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

// The decoder's state lives outside the routine that sets the jump point, so nothing that a jump
// could leave stale is read after it.
struct Decoder {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  ~Decoder() { jpeg_destroy_decompress(&cinfo); }  // harmless when never created
};

// The whole BMP file: headers, colour table (palette variant) and bottom-up pixel rows.
struct Bitmap {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t size = 0;
};

enum class DecodeResult { kDone, kJpegError, kUnsupported, kTooLarge };

struct DecodeOutcome {
  DecodeResult result = DecodeResult::kDone;
  int code = 0;  // libjpeg's message code, or the number of components
  unsigned width = 0;
  unsigned height = 0;
};

void Put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

void WriteHeaders(unsigned char* p, uint32_t width, uint32_t height, bool palette,
                  uint32_t pixelBytes) {
  const uint32_t offset = static_cast<uint32_t>(kHeadersSize + (palette ? kColourTableSize : 0));
  std::memset(p, 0, kHeadersSize);
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, offset + pixelBytes);
  Put32(p + 10, offset);
  Put32(p + 14, 40);
  Put32(p + 18, width);
  Put32(p + 22, height);
  Put16(p + 26, 1);
  Put16(p + 28, palette ? 8 : 24);
  Put32(p + 34, pixelBytes);
  Put32(p + 46, palette ? 256 : 0);
}

DecodeOutcome Decode(Decoder& decoder, const std::string& jpeg, bool lowColourScreen,
                     Bitmap& bitmap) {
  decoder.cinfo.err = jpeg_std_error(&decoder.err.pub);
  decoder.err.pub.error_exit = StopDecoding;
  decoder.err.pub.emit_message = IgnoreMessage;
  if (setjmp(decoder.err.jump)) {
    // Having no backing store, libjpeg stops so when a picture needs more than its limit.
    if (decoder.err.pub.msg_code == JERR_NO_BACKING_STORE) {
      return {DecodeResult::kTooLarge, 0, decoder.cinfo.image_width, decoder.cinfo.image_height};
    }
    return {DecodeResult::kJpegError, decoder.err.pub.msg_code, 0, 0};
  }
  jpeg_decompress_struct* cinfo = &decoder.cinfo;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()),
               static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(cinfo, TRUE);

  const unsigned width = cinfo->image_width;
  const unsigned height = cinfo->image_height;
  const int components = cinfo->num_components;
  if (components != 1 && components != 3) {
    return {DecodeResult::kUnsupported, components, width, height};
  }
  const bool palette = components == 1 || lowColourScreen;
  const unsigned pixelSize = palette ? 1 : 3;
  const uint64_t rowSize = (uint64_t{width} * pixelSize + 3) / 4 * 4;
  const uint64_t pixelBytes = rowSize * height;
  if (pixelBytes > kMaxPixelBytes) return {DecodeResult::kTooLarge, components, width, height};

  cinfo->scale_num = 1;
  cinfo->scale_denom = 1;
  cinfo->dct_method = JDCT_ISLOW;
  cinfo->do_fancy_upsampling = TRUE;
  cinfo->do_block_smoothing = TRUE;
  cinfo->buffered_image = FALSE;
  cinfo->mem->max_memory_to_use = kMaxDecoderBytes;
  if (components == 1) {
    cinfo->out_color_space = JCS_GRAYSCALE;
  } else {
    // The true-colour rows are decoded straight into the BMP's blue, green, red order.
    cinfo->out_color_space = palette ? JCS_RGB : JCS_EXT_BGR;
  }
  cinfo->quantize_colors = palette ? TRUE : FALSE;
  if (palette) {
    cinfo->desired_number_of_colors = kPaletteColours;
    cinfo->two_pass_quantize = components == 3 ? TRUE : FALSE;
    cinfo->dither_mode = JDITHER_FS;
    cinfo->colormap = nullptr;
  }

  const std::size_t offset = kHeadersSize + (palette ? kColourTableSize : 0);
  bitmap.size = offset + static_cast<std::size_t>(pixelBytes);
  bitmap.bytes = std::make_unique_for_overwrite<unsigned char[]>(bitmap.size);
  unsigned char* const file = bitmap.bytes.get();
  WriteHeaders(file, width, height, palette, static_cast<uint32_t>(pixelBytes));

  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != width || cinfo->output_height != height ||
      cinfo->output_components != static_cast<int>(pixelSize)) {
    return {DecodeResult::kUnsupported, components, width, height};
  }

  unsigned char* const pixels = file + offset;
  const std::size_t used = std::size_t{width} * pixelSize;
  const std::size_t stride = static_cast<std::size_t>(rowSize);
  for (unsigned y = 0; y < height; ++y) {
    std::memset(pixels + y * stride + used, 0, stride - used);
  }
  // Top row first from the decoder, each into its place in the bottom-up rows.
  constexpr unsigned kBatch = 16;
  JSAMPROW rows[kBatch];
  while (cinfo->output_scanline < height) {
    const unsigned first = cinfo->output_scanline;
    const unsigned count = std::min(kBatch, height - first);
    for (unsigned k = 0; k < count; ++k) rows[k] = pixels + (height - 1 - first - k) * stride;
    jpeg_read_scanlines(cinfo, rows, count);
  }

  if (palette) {
    unsigned char* table = file + kHeadersSize;
    std::memset(table, 0, kColourTableSize);
    const int colours = std::min(cinfo->actual_number_of_colors, 256);
    for (int i = 0; i < colours; ++i) {
      unsigned char* entry = table + 4 * i;
      if (components == 3 && cinfo->out_color_components == 3) {
        entry[0] = cinfo->colormap[2][i];
        entry[1] = cinfo->colormap[1][i];
        entry[2] = cinfo->colormap[0][i];
      } else {
        entry[0] = entry[1] = entry[2] = cinfo->colormap[0][i];
      }
    }
  }
  jpeg_finish_decompress(cinfo);
  return {DecodeResult::kDone, 0, width, height};
}

}  // namespace

void ConvertWallpaper(TForm1& Form1) {
  ConvertJpegToBmp(Form1.Files.Wallpaper, Form1.Files.Converted, Form1.DesktopBitsPerPixel <= 8);
}

void ConvertJpegToBmp(const std::string& jpgPath, const std::string& bmpPath, bool lowColourScreen) {
  Bitmap bitmap;
  {
    std::string jpeg;
    if (ReadFileWhole(jpgPath, jpeg) != FileReadResult::kRead) {
      throw PlatformError(Format("Cannot open file %s", jpgPath.c_str()));
    }
    Decoder decoder{};
    DecodeOutcome outcome;
    try {
      outcome = Decode(decoder, jpeg, lowColourScreen, bitmap);
    } catch (const std::bad_alloc&) {
      throw PlatformError("Out of memory");
    }
    switch (outcome.result) {
      case DecodeResult::kDone:
        break;
      case DecodeResult::kJpegError:
        throw PlatformError(Format("JPEG error #%d", outcome.code));
      case DecodeResult::kUnsupported:
        throw PlatformError(Format("Unsupported JPEG picture (%d colour components)", outcome.code));
      case DecodeResult::kTooLarge:
        throw PlatformError(Format("JPEG picture too large (%ux%u)", outcome.width, outcome.height));
    }
  }  // the JPEG data and the decoder's memory are given back before the file is written

  switch (ReplaceFileWhole(bmpPath, bitmap.bytes.get(), bitmap.size)) {
    case FileReplaceResult::kDone:
      return;
    case FileReplaceResult::kCannotCreate:
      throw PlatformError(Format("Cannot create file %s", bmpPath.c_str()));
    case FileReplaceResult::kWriteFailed:
      throw PlatformError("Stream write error");
  }
}

}  // namespace brastelon
