// PNG through libpng's full interface, which the simplified one does not open up: the compressor
// is told to look only for runs. Sky pictures are smooth, so after the row filters (all of them,
// libpng's choice row by row) what is left is mostly short runs of small differences; zlib's
// search for distant matches finds little in it and costs most of the time. Measured on faces
// sampled from a photographic-like panorama: a quarter of the time, and the files 2 % smaller.
#include "picture/writers.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>

namespace {

// Everything libpng may jump out of; nothing in it needs destroying. False when it failed.
bool writeRows(png_structp png, png_infop info, std::FILE* file, const uint8_t* first, int32_t width, int32_t height,
               size_t stride)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, first + static_cast<size_t>(y) * stride);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool writePngRows(const uint8_t* first, int32_t width, int32_t height, size_t stride, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool written = info != nullptr && writeRows(png, info, file, first, width, height, stride);
    png_destroy_write_struct(&png, &info);
    const bool closed = std::fclose(file) == 0;
    if (!(written && closed))
        std::remove(path.c_str());  // no half a file under the name
    return written && closed;
}

bool writePng(const Picture& picture, const std::string& path, const WriteSettings&)
{
    return writePngRows(picture.rgb.data(), picture.width, picture.height, static_cast<size_t>(picture.width) * 3, path);
}
