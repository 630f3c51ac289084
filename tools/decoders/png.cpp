// PNG through libpng, row by row so onRows can follow the decode.
#include "decoders/format_readers.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Everything libpng's callbacks touch; it lives in readPng's frame, outside the setjmp function.
struct PngSource {
    const uint8_t* bytes;
    size_t size;
    size_t at;
    bool cutShort;
    bool outOfMemory;  // an allocation failed: libpng's error then says so only in its text
    char message[128];
};

png_voidp allocateForPng(png_structp png, png_alloc_size_t size)
{
    void* block = std::malloc(size);
    if (block == nullptr)
        static_cast<PngSource*>(png_get_mem_ptr(png))->outOfMemory = true;
    return block;
}

void freeForPng(png_structp, png_voidp block)
{
    std::free(block);
}

void readPngBytes(png_structp png, png_bytep out, size_t length)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->at) {
        source->cutShort = true;
        png_error(png, "cut short");
    }
    std::memcpy(out, source->bytes + source->at, length);
    source->at += length;
}

[[noreturn]] void pngFailed(png_structp png, png_const_charp message)
{
    PngSource* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp)
{
    // Warnings (an odd profile, a bad ancillary chunk) do not change the pixels.
}

// The libpng calls, under setjmp. This frame holds no object with a destructor, and nothing it
// sets is read after a longjmp but through references to the caller's objects, so the jump
// neither skips a destructor nor reads a clobbered local. False on any failure; result.error
// is set here only for the size limits, the caller explains the rest from the source.
bool decodePng(png_structp png, png_infop info, const ReadOptions& options, PictureRead& result,
               std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    // The project's own limits give the clearer message; libpng's would refuse first.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    result.fileWidth = static_cast<int32_t>(std::min<png_uint_32>(width, INT32_MAX));
    result.fileHeight = static_cast<int32_t>(std::min<png_uint_32>(height, INT32_MAX));
    result.error = sizeRefusal(width, height, 3, options);
    if (!result.error.empty())
        return false;

    const int bitDepth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (bitDepth < 8 && colourType == PNG_COLOR_TYPE_GRAY)
        png_set_expand_gray_1_2_4_to_8(png);
    if (bitDepth == 16) {
        png_set_scale_16(png);
        result.notes |= NOTE_SIXTEEN_BITS;
    }
    // Faces are opaque: an alpha channel or a transparent colour is dropped, not composed.
    if ((colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        result.notes |= NOTE_ALPHA_DROPPED;
    png_set_strip_alpha(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8 ||
        png_get_rowbytes(png, info) != size_t{width} * 3)
        png_error(png, "unexpected row layout");

    // Every row is written below, by the last pass at least; a decode that stops short drops the
    // picture.
    result.picture = unfilledPicture(static_cast<int32_t>(width), static_cast<int32_t>(height));
    rows.resize(height);
    for (size_t y = 0; y < height; ++y)
        rows[y] = result.picture.rgb.data() + y * size_t{width} * 3;
    const auto tell = [&](size_t rowsFinal) {
        if (options.onRows)
            options.onRows(result.picture, static_cast<int32_t>(rowsFinal));
    };
    tell(0);
    if (passes == 1) {
        // Row by row, so whoever listens can work on the top while the rest decodes.
        for (size_t y = 0; y < height; ++y) {
            png_read_row(png, rows[y], nullptr);
            tell(y + 1);
        }
    } else {
        png_read_image(png, rows.data());  // a row is final only after the last pass
        tell(height);
    }
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

PictureRead readPng(const uint8_t* bytes, size_t size, const ReadOptions& options)
{
    PictureRead result;
    PngSource source{bytes, size, 0, false, false, {}};
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &source, pngFailed, pngWarned, &source,
                                                allocateForPng, freeForPng);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return failed(result, "out of memory");
    }
    png_set_read_fn(png, &source, readPngBytes);
    bool decoded = false;
    // Whoever was shown the picture lets go of it before it is freed.
    const auto abandon = [&] {
        if (options.onRows && !result.picture.rgb.empty())
            options.onRows(result.picture, ROWS_ABANDONED);
    };
    try {
        decoded = decodePng(png, info, options, result, rows);
    } catch (const std::bad_alloc&) {
        // Thrown by allocations in decodePng's own code or onRows, never from inside libpng.
        png_destroy_read_struct(&png, &info, nullptr);
        abandon();
        return failed(result, "out of memory");
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (decoded)
        return result;
    abandon();
    if (!result.error.empty())
        return failed(result, result.error);
    if (source.outOfMemory)
        return failed(result, "out of memory");
    return failed(result, source.cutShort ? std::string("cut short") : std::string("bad PNG: ") + source.message);
}

