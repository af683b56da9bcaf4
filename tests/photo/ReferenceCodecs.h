// The plainest use of libpng and libjpeg-turbo, with the settings the photo
// code uses, for benchmarks to measure the photo code against in the same
// process. Pictures are rows of blue, green, red bytes; `row(y)` gives row y
// counted from the top.
#pragma once

#include <png.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <functional>
#include <vector>

using ReferenceRow = std::function<uint8_t*(int y)>;

inline void referencePngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct ReferenceJpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] inline void referenceJpegFailed(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ReferenceJpegFailure*>(info->err)->jump, 1);
}

// 8-bit RGB, no interlace, the default filters and compression level.
inline bool writePngReference(const char* path, int width, int height, const ReferenceRow& row) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, referencePngFailed, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = row(y);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// The library's defaults (quality 75), rows given one at a time through its
// stdio destination.
inline bool writeJpegReference(const char* path, int width, int height, const ReferenceRow& row) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  jpeg_compress_struct info{};
  ReferenceJpegFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = referenceJpegFailed;
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return false;
  }
  jpeg_create_compress(&info);
  info.in_color_space = JCS_EXT_BGR;
  info.input_components = 3;
  jpeg_set_defaults(&info);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  jpeg_stdio_dest(&info, file);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW scanline = row(static_cast<int>(info.next_scanline));
    jpeg_write_scanlines(&info, &scanline, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}
