#include "settings/Wallpaper.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/base/errors.h"
#include "platform/files/files.h"

namespace brastelon {
namespace {

constexpr uint64_t kMaxBmpFileSize = UINT32_MAX;  // the BMP's size fields are 32 bits wide
// The decoder's own memory, should a picture within the limits above still ask for more.
constexpr long kMaxDecoderBytes = 512L << 20;
constexpr int kPaletteColours = 236;
constexpr std::size_t kHeadersSize = 14 + 40;
constexpr std::size_t kColourTableSize = 256 * 4;
// Rows are handed to the file in batches of about this many bytes.
constexpr uint64_t kBatchBytes = 256 << 10;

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

// The picture's bytes, read from the file as the decoder asks for them.
struct FileSource {
  jpeg_source_mgr pub;  // first member, as above
  const ReadableFile* file = nullptr;
  uint64_t offset = 0;
  bool startOfFile = true;
  bool readFailed = false;
  JOCTET buffer[1 << 16];
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<FileSource*>(cinfo->src);
  long n = src->file->ReadAt(src->offset, src->buffer, sizeof src->buffer);
  if (n < 0) {
    src->readFailed = true;
    ERREXIT(cinfo, JERR_FILE_READ);
  }
  if (n == 0) {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // The data end early: the decoder is told the picture ends here, and fills in the rest.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  } else {
    src->offset += uint64_t(n);
  }
  src->startOfFile = false;
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = std::size_t(n);
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  auto* src = reinterpret_cast<FileSource*>(cinfo->src);
  if (std::size_t(count) <= src->pub.bytes_in_buffer) {
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= std::size_t(count);
    return;
  }
  src->offset += uint64_t(count) - src->pub.bytes_in_buffer;
  src->pub.bytes_in_buffer = 0;
}

// Stops a picture that has more scans than any real one.
struct ScanWatch {
  jpeg_progress_mgr pub;  // first member, as above
  bool tooManyScans = false;
};

void WatchScans(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    reinterpret_cast<ScanWatch*>(cinfo->progress)->tooManyScans = true;
    (*cinfo->err->error_exit)(cinfo);
  }
}

// Everything the conversion holds lives here, outside the routine that sets the jump point, so a
// jump skips no destructor and leaves nothing stale that is read after it.
struct Conversion {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  FileSource source;
  ScanWatch watch;
  FileReplacement bmp;                // dropped, leaving the old file, unless committed
  std::vector<unsigned char> batch;   // rows on their way to the file
  std::vector<JSAMPROW> rows;
  Conversion() {
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&err, 0, sizeof err);
    std::memset(&watch.pub, 0, sizeof watch.pub);
  }
  ~Conversion() { jpeg_destroy_decompress(&cinfo); }  // harmless when never created
};

enum class DecodeResult {
  kDone,
  kCannotOpen,
  kJpegError,
  kUnsupported,
  kTooLarge,
  kTooShort,
  kTooManyScans,
  kOutOfMemory,
  kCannotCreate,
  kWriteFailed,
};

struct DecodeOutcome {
  DecodeResult result = DecodeResult::kDone;
  int code = 0;  // libjpeg's message code, or the number of components
  unsigned width = 0;
  unsigned height = 0;
};

DecodeResult FromReplace(FileReplaceResult result) {
  switch (result) {
    case FileReplaceResult::kDone:
      return DecodeResult::kDone;
    case FileReplaceResult::kCannotCreate:
      return DecodeResult::kCannotCreate;
    case FileReplaceResult::kWriteFailed:
      break;
  }
  return DecodeResult::kWriteFailed;
}

void Put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

void WriteHeaders(unsigned char* p, uint32_t width, uint32_t height, bool palette, uint32_t pixelBytes) {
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

// The 8x8 blocks of all components, each of which takes at least one bit of Huffman-coded data.
uint64_t BlockCount(const jpeg_decompress_struct& cinfo) {
  uint64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    blocks += uint64_t(cinfo.comp_info[c].width_in_blocks) * cinfo.comp_info[c].height_in_blocks;
  }
  return blocks;
}

DecodeOutcome Decode(Conversion& conv, const ReadableFile& jpeg, const std::string& bmpPath, bool lowColourScreen) {
  jpeg_decompress_struct* cinfo = &conv.cinfo;
  cinfo->err = jpeg_std_error(&conv.err.pub);
  conv.err.pub.error_exit = StopDecoding;
  conv.err.pub.emit_message = IgnoreMessage;
  if (setjmp(conv.err.jump)) {
    if (conv.source.readFailed) return {DecodeResult::kCannotOpen, 0, 0, 0};
    if (conv.watch.tooManyScans) return {DecodeResult::kTooManyScans, 0, 0, 0};
    const int code = conv.err.pub.msg_code;
    if (code == JERR_OUT_OF_MEMORY) return {DecodeResult::kOutOfMemory, 0, 0, 0};
    // Having no backing store, libjpeg stops so when a picture needs more than its limit.
    if (code == JERR_NO_BACKING_STORE) {
      return {DecodeResult::kTooLarge, 0, conv.cinfo.image_width, conv.cinfo.image_height};
    }
    return {DecodeResult::kJpegError, code, 0, 0};
  }
  jpeg_create_decompress(cinfo);
  conv.source.file = &jpeg;
  conv.source.pub.init_source = InitSource;
  conv.source.pub.fill_input_buffer = FillInput;
  conv.source.pub.skip_input_data = SkipInput;
  conv.source.pub.resync_to_restart = jpeg_resync_to_restart;
  conv.source.pub.term_source = TermSource;
  conv.source.pub.bytes_in_buffer = 0;
  conv.source.pub.next_input_byte = nullptr;
  cinfo->src = &conv.source.pub;
  jpeg_read_header(cinfo, TRUE);

  // What the picture may cost is settled from its header, before anything large is allocated.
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
  const std::size_t offset = kHeadersSize + (palette ? kColourTableSize : 0);
  const uint64_t fileSize = offset + pixelBytes;
  const bool heldWhole = jpeg_has_multiple_scans(cinfo) || (palette && components == 3);
  if (fileSize > kMaxBmpFileSize ||
      ((heldWhole || cinfo->arith_code) && uint64_t{width} * height > kMaxWholePicturePixels)) {
    return {DecodeResult::kTooLarge, components, width, height};
  }
  if (!cinfo->arith_code && BlockCount(*cinfo) > jpeg.Size() * 8) {
    return {DecodeResult::kTooShort, components, width, height};
  }

  cinfo->scale_num = 1;
  cinfo->scale_denom = 1;
  cinfo->dct_method = JDCT_ISLOW;
  cinfo->do_fancy_upsampling = TRUE;
  cinfo->do_block_smoothing = TRUE;
  cinfo->buffered_image = FALSE;
  cinfo->mem->max_memory_to_use = kMaxDecoderBytes;
  conv.watch.pub.progress_monitor = WatchScans;
  cinfo->progress = &conv.watch.pub;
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

  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != width || cinfo->output_height != height ||
      cinfo->output_components != static_cast<int>(pixelSize)) {
    return {DecodeResult::kUnsupported, components, width, height};
  }

  // The new file: headers first, then the rows as they are decoded, each at its place among the
  // bottom-up rows, then the colour table.
  if (const FileReplaceResult begun = conv.bmp.Begin(bmpPath, fileSize, Durability::kUnsynced);
      begun != FileReplaceResult::kDone) {
    return {FromReplace(begun), 0, width, height};
  }
  unsigned char headers[kHeadersSize];
  WriteHeaders(headers, width, height, palette, static_cast<uint32_t>(pixelBytes));
  if (!conv.bmp.Write(0, headers, sizeof headers)) return {DecodeResult::kWriteFailed, 0, width, height};

  const std::size_t stride = static_cast<std::size_t>(rowSize);
  const unsigned batchRows =
      static_cast<unsigned>(std::clamp<uint64_t>(kBatchBytes / rowSize, 1, std::max(height, 1u)));
  conv.batch.assign(std::size_t(batchRows) * stride, 0);  // the rows' padding stays zero
  conv.rows.resize(batchRows);
  while (cinfo->output_scanline < height) {
    // Top row first from the decoder; in the file the batch lies bottom row first.
    const unsigned first = cinfo->output_scanline;
    const unsigned count = std::min(batchRows, height - first);
    for (unsigned k = 0; k < count; ++k) conv.rows[k] = conv.batch.data() + (count - 1 - k) * stride;
    for (unsigned done = 0; done < count;) {
      done += jpeg_read_scanlines(cinfo, conv.rows.data() + done, count - done);
    }
    const uint64_t at = offset + uint64_t{height - first - count} * rowSize;
    if (!conv.bmp.Write(at, conv.batch.data(), std::size_t(count) * stride)) {
      return {DecodeResult::kWriteFailed, 0, width, height};
    }
  }

  if (palette) {
    unsigned char table[kColourTableSize] = {};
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
    if (!conv.bmp.Write(kHeadersSize, table, sizeof table)) return {DecodeResult::kWriteFailed, 0, width, height};
  }
  jpeg_finish_decompress(cinfo);
  return {FromReplace(conv.bmp.Commit()), 0, width, height};
}

}  // namespace

void ConvertJpegToBmp(const std::string& jpgPath, const std::string& bmpPath, bool lowColourScreen) {
  ReadableFile jpeg;
  if (jpeg.Open(jpgPath) != FileReadResult::kRead) {
    throw PlatformError(Format("Cannot open file %s", jpgPath.c_str()));
  }
  DecodeOutcome outcome;
  try {
    auto conversion = std::make_unique<Conversion>();
    outcome = Decode(*conversion, jpeg, bmpPath, lowColourScreen);
  } catch (const std::bad_alloc&) {
    outcome.result = DecodeResult::kOutOfMemory;
  }  // the decoder's memory is given back, and an unfinished BMP file removed, here
  switch (outcome.result) {
    case DecodeResult::kDone:
      return;
    case DecodeResult::kCannotOpen:
      throw PlatformError(Format("Cannot open file %s", jpgPath.c_str()));
    case DecodeResult::kJpegError:
      throw PlatformError(Format("JPEG error #%d", outcome.code));
    case DecodeResult::kUnsupported:
      throw PlatformError(Format("Unsupported JPEG picture (%d colour components)", outcome.code));
    case DecodeResult::kTooLarge:
      throw PlatformError(Format("JPEG picture too large (%ux%u)", outcome.width, outcome.height));
    case DecodeResult::kTooShort:
      throw PlatformError(Format("JPEG file too short for a %ux%u picture", outcome.width, outcome.height));
    case DecodeResult::kTooManyScans:
      throw PlatformError(Format("JPEG picture has more than %d scans", kMaxScans));
    case DecodeResult::kOutOfMemory:
      throw PlatformError("Out of memory");
    case DecodeResult::kCannotCreate:
      throw PlatformError(Format("Cannot create file %s", bmpPath.c_str()));
    case DecodeResult::kWriteFailed:
      throw PlatformError("Stream write error");
  }
}

}  // namespace brastelon
