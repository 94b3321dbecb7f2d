/*
 * Compresses pictures with libjpeg, asking a callback for one row at a time. Both entry points
 * create the compressor and attach a destination, memory or a file, before Compress does the
 * common work, and destroy it afterwards.
 */
#include "support/jpeg_writer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace brastelon::testing {

namespace {

// Compresses the picture into the destination `cinfo` has been given.
void Compress(jpeg_compress_struct& cinfo, unsigned width, unsigned height, const JpegSettings& settings,
              const JpegRow& row) {
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = settings.components;
  // Has to be set before jpeg_set_defaults, which derives the file's colour space and sampling
  // from it.
  cinfo.in_color_space = settings.components == 1 ? JCS_GRAYSCALE : settings.components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, settings.quality, TRUE);
  if (settings.progressive) jpeg_simple_progression(&cinfo);
  // The defaults sample brightness 2x2 against 1x1 for the two colour channels; lowering it to 1x1
  // makes all three equal, which is 4:4:4.
  if (settings.fullChroma) cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> samples(std::size_t(width) * unsigned(settings.components));
  while (cinfo.next_scanline < height) {
    row(cinfo.next_scanline, samples.data());
    JSAMPROW rows[1] = {samples.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
}

}  // namespace

std::string EncodeJpeg(unsigned width, unsigned height, const JpegSettings& settings, const JpegRow& row) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  Compress(cinfo, width, height, settings, row);
  // The size is final only once Compress has finished the stream.
  std::string bytes(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&cinfo);
  // The buffer from jpeg_mem_dest belongs to the caller, and destroying the compressor does not
  // free it.
  std::free(out);
  return bytes;
}

bool WriteJpegFile(const std::string& path, unsigned width, unsigned height, const JpegSettings& settings,
                   const JpegRow& row) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  Compress(cinfo, width, height, settings, row);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

}  // namespace brastelon::testing
