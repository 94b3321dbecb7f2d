#include "settings/Wallpaper.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/base/errors.h"
#include "platform/files/files.h"
#include "platform/drawing/picture.h"
#include "settings/GameFiles.h"
#include "platform/base/messages.h"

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

// The BMP that the picture becomes.
struct BmpLayout {
  unsigned width, height;
  int components;
  bool palette;
  unsigned pixelSize;   // bytes
  uint64_t rowSize;     // with its padding
  uint64_t pixelBytes;  // all rows
  std::size_t offset;   // of the rows
  uint64_t fileSize;
};

BmpLayout LayoutOf(const jpeg_decompress_struct& cinfo, bool lowColourScreen) {
  BmpLayout b{};
  b.width = cinfo.image_width;
  b.height = cinfo.image_height;
  b.components = cinfo.num_components;
  b.palette = b.components == 1 || lowColourScreen;
  b.pixelSize = b.palette ? 1 : 3;
  b.rowSize = (uint64_t{b.width} * b.pixelSize + 3) / 4 * 4;
  b.pixelBytes = b.rowSize * b.height;
  b.offset = kHeadersSize + (b.palette ? kColourTableSize : 0);
  b.fileSize = b.offset + b.pixelBytes;
  return b;
}

// Where the converted BMP goes, as the file is written: its headers, its rows in batches of
// whole rows, its colour table.
class BmpOutput {
 public:
  virtual ~BmpOutput() = default;
  virtual FileReplaceResult Begin(const BmpLayout& bmp) = 0;
  virtual bool Write(uint64_t at, const void* data, std::size_t size) = 0;
  virtual FileReplaceResult Commit() = 0;
  // Why it failed, and whether for want of room.
  virtual std::string Reason() const { return {}; }
  virtual bool NoRoom() const { return false; }
};

// The new wallpaper.bmp: dropped, leaving the old file, unless committed.
class BmpFile final : public BmpOutput {
 public:
  explicit BmpFile(const std::string& path) : path_(path) {}
  FileReplaceResult Begin(const BmpLayout& bmp) override { return file_.Begin(path_, bmp.fileSize, FileKind::kMadeAgain); }
  bool Write(uint64_t at, const void* data, std::size_t size) override { return file_.Write(at, data, size); }
  FileReplaceResult Commit() override { return file_.Commit(); }
  std::string Reason() const override { return file_.Reason(); }
  bool NoRoom() const override { return file_.NoRoom(); }

 private:
  const std::string& path_;
  FileReplacement file_;
};

// No file: the top-left part of the BMP, as the match background would read it from the file
// (LoadBmpFile), kept as a picture.
class BmpPicture final : public BmpOutput {
 public:
  BmpPicture(int maxWidth, int maxHeight) : maxWidth_(maxWidth), maxHeight_(maxHeight) {}
  FileReplaceResult Begin(const BmpLayout& bmp) override {
    bmp_ = bmp;
    picture_.Width = static_cast<int>(std::min<unsigned>(bmp.width, static_cast<unsigned>(maxWidth_)));
    picture_.Height = static_cast<int>(std::min<unsigned>(bmp.height, static_cast<unsigned>(maxHeight_)));
    keptRow_ = std::size_t(picture_.Width) * bmp.pixelSize;
    rows_.assign(keptRow_ * std::size_t(picture_.Height), 0);
    return FileReplaceResult::kDone;
  }
  bool Write(uint64_t at, const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (at < kHeadersSize) return true;  // the headers: known already
    if (at < bmp_.offset) {              // the colour table
      std::memcpy(table_, bytes, std::min(size, sizeof table_));
      return true;
    }
    const uint64_t firstRow = (at - bmp_.offset) / bmp_.rowSize;  // counted from the bottom
    for (uint64_t k = 0; k < size / bmp_.rowSize; ++k) {
      const uint64_t y = bmp_.height - 1 - (firstRow + k);  // counted from the top
      if (y < uint64_t(picture_.Height)) std::memcpy(&rows_[std::size_t(y) * keptRow_], bytes + k * bmp_.rowSize, keptRow_);
    }
    return true;
  }
  FileReplaceResult Commit() override {
    picture_.Rgb.resize(std::size_t(picture_.Width) * std::size_t(picture_.Height) * 3);
    for (std::size_t i = 0, pixels = picture_.Rgb.size() / 3; i < pixels; ++i) {
      const unsigned char* bgr = bmp_.palette ? &table_[std::size_t(rows_[i]) * 4] : &rows_[i * 3];
      picture_.Rgb[i * 3] = bgr[2];
      picture_.Rgb[i * 3 + 1] = bgr[1];
      picture_.Rgb[i * 3 + 2] = bgr[0];
    }
    return FileReplaceResult::kDone;
  }
  Picture Take() { return std::move(picture_); }

 private:
  int maxWidth_, maxHeight_;
  BmpLayout bmp_{};
  std::size_t keptRow_ = 0;
  std::vector<unsigned char> rows_;  // the kept part of each kept row, top row first
  unsigned char table_[kColourTableSize] = {};
  Picture picture_;
};

// Everything the conversion holds lives here, outside the routine that sets the jump point, so a
// jump skips no destructor and leaves nothing stale that is read after it.
struct Conversion {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  FileSource source;
  ScanWatch watch;
  BmpOutput* bmp = nullptr;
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
  DecodeOutcome(DecodeResult result_ = DecodeResult::kDone, int code_ = 0, unsigned width_ = 0, unsigned height_ = 0,
                std::string reason_ = {}, bool noRoom_ = false)
      : result(result_), code(code_), width(width_), height(height_), reason(std::move(reason_)), noRoom(noRoom_) {}
  DecodeResult result = DecodeResult::kDone;
  int code = 0;  // libjpeg's message code, or the number of components
  unsigned width = 0;
  unsigned height = 0;
  std::string reason;   // the system's, for a file that could not be made or written
  bool noRoom = false;  // the disk had no room for the new file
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

// What the decoder said when it stopped, as a jump back to Decode.
DecodeOutcome Stopped(const Conversion& conv) {
  if (conv.source.readFailed) return {DecodeResult::kCannotOpen};
  if (conv.watch.tooManyScans) return {DecodeResult::kTooManyScans};
  const int code = conv.err.pub.msg_code;
  if (code == JERR_OUT_OF_MEMORY) return {DecodeResult::kOutOfMemory};
  // Having no backing store, libjpeg stops so when a picture needs more than its limit.
  if (code == JERR_NO_BACKING_STORE) return {DecodeResult::kTooLarge, 0, conv.cinfo.image_width, conv.cinfo.image_height};
  return {DecodeResult::kJpegError, code};
}

// The decoder, reading the picture from `jpeg` as it goes, up to its header.
void ReadHeader(Conversion& conv, const ReadableFile& jpeg) {
  jpeg_decompress_struct* cinfo = &conv.cinfo;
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
}

// What the picture may cost is settled from its header, before anything large is allocated: the
// refusal, if any.
std::optional<DecodeOutcome> Refusal(jpeg_decompress_struct& cinfo, const BmpLayout& b, uint64_t jpegSize) {
  if (b.components != 1 && b.components != 3) return DecodeOutcome{DecodeResult::kUnsupported, b.components, b.width, b.height};
  const bool heldWhole = jpeg_has_multiple_scans(&cinfo) || (b.palette && b.components == 3);
  if (b.fileSize > kMaxBmpFileSize ||
      ((heldWhole || cinfo.arith_code) && uint64_t{b.width} * b.height > kMaxWholePicturePixels)) {
    return DecodeOutcome{DecodeResult::kTooLarge, b.components, b.width, b.height};
  }
  if (!cinfo.arith_code && BlockCount(cinfo) > jpegSize * 8) {
    return DecodeOutcome{DecodeResult::kTooShort, b.components, b.width, b.height};
  }
  return std::nullopt;
}

// The decoder's settings for accurate output, in the BMP's colours.
void ChooseOutput(Conversion& conv, const BmpLayout& b) {
  jpeg_decompress_struct* cinfo = &conv.cinfo;
  cinfo->scale_num = 1;
  cinfo->scale_denom = 1;
  cinfo->dct_method = JDCT_ISLOW;
  cinfo->do_fancy_upsampling = TRUE;
  cinfo->do_block_smoothing = TRUE;
  cinfo->buffered_image = FALSE;
  cinfo->mem->max_memory_to_use = kMaxDecoderBytes;
  conv.watch.pub.progress_monitor = WatchScans;
  cinfo->progress = &conv.watch.pub;
  if (b.components == 1) {
    cinfo->out_color_space = JCS_GRAYSCALE;
  } else {
    // The true-colour rows are decoded straight into the BMP's blue, green, red order.
    cinfo->out_color_space = b.palette ? JCS_RGB : JCS_EXT_BGR;
  }
  cinfo->quantize_colors = b.palette ? TRUE : FALSE;
  if (b.palette) {
    cinfo->desired_number_of_colors = kPaletteColours;
    cinfo->two_pass_quantize = b.components == 3 ? TRUE : FALSE;
    cinfo->dither_mode = JDITHER_FS;
    cinfo->colormap = nullptr;
  }
}

// The rows as they are decoded, in batches, each at its place among the bottom-up rows.
bool WriteRows(Conversion& conv, const BmpLayout& b) {
  jpeg_decompress_struct* cinfo = &conv.cinfo;
  const std::size_t stride = static_cast<std::size_t>(b.rowSize);
  const unsigned batchRows =
      static_cast<unsigned>(std::clamp<uint64_t>(kBatchBytes / b.rowSize, 1, std::max(b.height, 1u)));
  conv.batch.assign(std::size_t(batchRows) * stride, 0);  // the rows' padding stays zero
  conv.rows.resize(batchRows);
  while (cinfo->output_scanline < b.height) {
    // Top row first from the decoder; in the file the batch lies bottom row first.
    const unsigned first = cinfo->output_scanline;
    const unsigned count = std::min(batchRows, b.height - first);
    for (unsigned k = 0; k < count; ++k) conv.rows[k] = conv.batch.data() + (count - 1 - k) * stride;
    for (unsigned done = 0; done < count;) {
      done += jpeg_read_scanlines(cinfo, conv.rows.data() + done, count - done);
    }
    const uint64_t at = b.offset + uint64_t{b.height - first - count} * b.rowSize;
    if (!conv.bmp->Write(at, conv.batch.data(), std::size_t(count) * stride)) return false;
  }
  return true;
}

// The palette variant's colour table, from the quantiser's colour map.
void MakeColourTable(const jpeg_decompress_struct& cinfo, int components, unsigned char (&table)[kColourTableSize]) {
  const int colours = std::min(cinfo.actual_number_of_colors, 256);
  for (int i = 0; i < colours; ++i) {
    unsigned char* entry = table + 4 * i;
    if (components == 3 && cinfo.out_color_components == 3) {
      entry[0] = cinfo.colormap[2][i];
      entry[1] = cinfo.colormap[1][i];
      entry[2] = cinfo.colormap[0][i];
    } else {
      entry[0] = entry[1] = entry[2] = cinfo.colormap[0][i];
    }
  }
}

DecodeOutcome Decode(Conversion& conv, const ReadableFile& jpeg, bool lowColourScreen) {
  jpeg_decompress_struct* cinfo = &conv.cinfo;
  cinfo->err = jpeg_std_error(&conv.err.pub);
  conv.err.pub.error_exit = StopDecoding;
  conv.err.pub.emit_message = IgnoreMessage;
  if (setjmp(conv.err.jump)) return Stopped(conv);
  ReadHeader(conv, jpeg);
  const BmpLayout b = LayoutOf(*cinfo, lowColourScreen);
  if (const auto refused = Refusal(*cinfo, b, jpeg.Size())) return *refused;
  ChooseOutput(conv, b);
  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != b.width || cinfo->output_height != b.height ||
      cinfo->output_components != static_cast<int>(b.pixelSize)) {
    return {DecodeResult::kUnsupported, b.components, b.width, b.height};
  }

  // The new file: headers first, then the rows, then the colour table.
  const auto fileFailed = [&](FileReplaceResult result) {
    return DecodeOutcome{FromReplace(result), 0, b.width, b.height, conv.bmp->Reason(), conv.bmp->NoRoom()};
  };
  if (const FileReplaceResult begun = conv.bmp->Begin(b);
      begun != FileReplaceResult::kDone) {
    return fileFailed(begun);
  }
  unsigned char headers[kHeadersSize];
  WriteHeaders(headers, b.width, b.height, b.palette, static_cast<uint32_t>(b.pixelBytes));
  if (!conv.bmp->Write(0, headers, sizeof headers) || !WriteRows(conv, b)) return fileFailed(FileReplaceResult::kWriteFailed);
  if (b.palette) {
    unsigned char table[kColourTableSize] = {};
    MakeColourTable(*cinfo, b.components, table);
    if (!conv.bmp->Write(kHeadersSize, table, sizeof table)) return fileFailed(FileReplaceResult::kWriteFailed);
  }
  jpeg_finish_decompress(cinfo);
  return fileFailed(conv.bmp->Commit());
}

}  // namespace

std::optional<Picture> ConvertWallpaper(const GameFiles& files, bool lowColourScreen, int maxWidth, int maxHeight) {
  if (files.ConvertedRefusal.empty()) {
    try {
      ConvertJpegToBmp(files.Wallpaper, files.Converted, lowColourScreen);
      return std::nullopt;
    } catch (const WallpaperNotCreated&) {
      if (!files.Installed) throw;  // a read-only home: shown without the file
    }
  }
  return ConvertJpegToPicture(files.Wallpaper, lowColourScreen, maxWidth, maxHeight);
}

namespace {

DecodeOutcome DecodeInto(BmpOutput& bmp, const ReadableFile& jpeg, bool lowColourScreen) {
  try {
    auto conversion = std::make_unique<Conversion>();
    conversion->bmp = &bmp;
    return Decode(*conversion, jpeg, lowColourScreen);
  } catch (const std::bad_alloc&) {
    return {DecodeResult::kOutOfMemory};
  }  // the decoder's memory is given back, and an unfinished BMP file removed, here
}

}  // namespace

namespace {

// The picture's messages, but for the file's.
void ThrowUnlessDone(const DecodeOutcome& outcome, const std::string& jpgPath, const ReadableFile& jpeg,
                     const std::string& bmpPath) {
  switch (outcome.result) {
    case DecodeResult::kDone:
      return;
    case DecodeResult::kCannotOpen:
      throw PlatformError(Format(messages::kCannotOpenFile, jpgPath.c_str()), jpeg.Reason());
    case DecodeResult::kJpegError:
      throw PlatformError(Format(messages::kJpegError, outcome.code));
    case DecodeResult::kUnsupported:
      throw PlatformError(Format(messages::kUnsupportedJpeg, outcome.code));
    case DecodeResult::kTooLarge:
      throw PlatformError(Format(messages::kJpegTooLarge, outcome.width, outcome.height));
    case DecodeResult::kTooShort:
      throw PlatformError(Format(messages::kJpegTooShort, outcome.width, outcome.height));
    case DecodeResult::kTooManyScans:
      throw PlatformError(Format(messages::kTooManyScans, kMaxScans));
    case DecodeResult::kOutOfMemory:
      throw PlatformError(messages::kOutOfMemory);
    case DecodeResult::kCannotCreate:
      throw WallpaperNotCreated(Format(messages::kCannotCreateFile, bmpPath.c_str()), outcome.reason);
    case DecodeResult::kWriteFailed:
      throw PlatformError(messages::kStreamWriteError, outcome.reason);
  }
}

void OpenPicture(ReadableFile& jpeg, const std::string& jpgPath) {
  if (jpeg.Open(jpgPath) != FileReadResult::kRead) {
    throw PlatformError(Format(messages::kCannotOpenFile, jpgPath.c_str()), jpeg.Reason());
  }
}

}  // namespace

void ConvertJpegToBmp(const std::string& jpgPath, const std::string& bmpPath, bool lowColourScreen) {
  ReadableFile jpeg;
  OpenPicture(jpeg, jpgPath);
  BmpFile bmp(bmpPath);
  DecodeOutcome outcome = DecodeInto(bmp, jpeg, lowColourScreen);
  // Room for one wallpaper only: the old one goes (the picture it came from stays), and the
  // conversion is tried once more.
  if (outcome.noRoom && RemoveFile(bmpPath)) {
    BmpFile again(bmpPath);
    outcome = DecodeInto(again, jpeg, lowColourScreen);
  }
  ThrowUnlessDone(outcome, jpgPath, jpeg, bmpPath);
}

Picture ConvertJpegToPicture(const std::string& jpgPath, bool lowColourScreen, int maxWidth, int maxHeight) {
  ReadableFile jpeg;
  OpenPicture(jpeg, jpgPath);
  BmpPicture bmp(maxWidth, maxHeight);
  ThrowUnlessDone(DecodeInto(bmp, jpeg, lowColourScreen), jpgPath, jpeg, "");
  return bmp.Take();
}

}  // namespace brastelon
