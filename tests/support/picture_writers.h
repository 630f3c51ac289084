#pragma once
// Picture files made in memory for the picture reader's tests, fuzz seeds, import tests and
// benchmarks: PNG of any colour type, depth and interlace (libpng), JPEG from RGB, grey or CMYK
// pixels (libjpeg), TGA (hand-written: true colour or grey, plain or run-length, either row order)
// and Radiance HDR (hand-written RGBE pixels, flat or run-length scanlines); at the end, the same
// written from a Picture into a file. PNG and BMP of a Picture have the face tool's own writers.
#include "picture/picture.h"
#include "support/bmp_writer.h"  // writeFileBytes

#include <png.h>
// libjpeg's header needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

struct PngFixture {
    int32_t width = 0;
    int32_t height = 0;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint16_t> samples;   // width x height x channels values as stored, top row first
    std::vector<uint32_t> palette;   // 0xRRGGBB, for PNG_COLOR_TYPE_PALETTE
    std::vector<uint8_t> paletteAlpha;  // tRNS for a palette: alpha of the first entries
};

namespace picturewriters {

inline int pngChannels(int colourType)
{
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette indices
    }
}

inline void appendPngBytes(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void flushNothing(png_structp) {}

// Rows packed as the file stores them (big-endian 16-bit samples, sub-byte samples packed).
inline std::vector<std::vector<uint8_t>> packedPngRows(const PngFixture& fixture)
{
    const size_t channels = static_cast<size_t>(pngChannels(fixture.colourType));
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(fixture.height));
    for (size_t y = 0; y < rows.size(); ++y) {
        std::vector<uint8_t>& row = rows[y];
        uint32_t accumulator = 0;
        int filled = 0;
        for (size_t i = 0; i < static_cast<size_t>(fixture.width) * channels; ++i) {
            const uint16_t sample = fixture.samples[y * static_cast<size_t>(fixture.width) * channels + i];
            if (fixture.bitDepth == 16) {
                row.push_back(static_cast<uint8_t>(sample >> 8));
                row.push_back(static_cast<uint8_t>(sample));
            } else if (fixture.bitDepth == 8) {
                row.push_back(static_cast<uint8_t>(sample));
            } else {
                accumulator = accumulator << fixture.bitDepth | sample;
                filled += fixture.bitDepth;
                if (filled == 8) {
                    row.push_back(static_cast<uint8_t>(accumulator));
                    accumulator = 0;
                    filled = 0;
                }
            }
        }
        if (filled > 0)
            row.push_back(static_cast<uint8_t>(accumulator << (8 - filled)));
    }
    return rows;
}

// The libpng calls under setjmp; every object with a destructor lives in the caller.
inline bool writePngRows(png_structp png, png_infop info, const PngFixture& fixture, std::vector<png_color>& palette,
                         std::vector<png_bytep>& rowPointers)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(fixture.width), static_cast<png_uint_32>(fixture.height),
                 fixture.bitDepth, fixture.colourType, fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!fixture.paletteAlpha.empty())
        png_set_tRNS(png, info, fixture.paletteAlpha.data(), static_cast<int>(fixture.paletteAlpha.size()), nullptr);
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    return true;
}

}  // namespace picturewriters

// The whole file; empty if libpng refused the record.
inline std::vector<uint8_t> encodePng(const PngFixture& fixture)
{
    using namespace picturewriters;
    std::vector<uint8_t> out;
    std::vector<std::vector<uint8_t>> rows = packedPngRows(fixture);
    std::vector<png_bytep> rowPointers;
    for (std::vector<uint8_t>& row : rows)
        rowPointers.push_back(row.data());
    std::vector<png_color> palette;
    for (const uint32_t colour : fixture.palette)
        palette.push_back({static_cast<png_byte>(colour >> 16), static_cast<png_byte>(colour >> 8),
                           static_cast<png_byte>(colour)});
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendPngBytes, flushNothing);
    const bool written = writePngRows(png, info, fixture, palette, rowPointers);
    png_destroy_write_struct(&png, &info);
    return written ? out : std::vector<uint8_t>{};
}

enum class JpegSampling { FULL, HALF_WIDE, HALF_BOTH, GREY };  // 4:4:4, 4:2:2, 4:2:0, one channel

namespace picturewriters {

struct JpegWriteErrors {
    jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
};

[[noreturn]] inline void jpegWriteFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegWriteErrors*>(info->err)->jump, 1);
}

// The libjpeg calls under setjmp; every object with a destructor lives in the caller. Set up as
// TurboJPEG's compressor does (CMYK stored as YCCK, the fast DCT below quality 96 unless asked),
// so the files stay those the tests were written with.
inline bool compressJpeg(jpeg_compress_struct& info, JpegWriteErrors& errors, std::span<const uint8_t> pixels,
                         int32_t width, int32_t height, J_COLOR_SPACE space, JpegSampling sampling, int quality,
                         bool progressive, bool accurateDct, unsigned char*& jpeg, unsigned long& size)
{
    if (setjmp(errors.jump) != 0)
        return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &jpeg, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.in_color_space = space;
    info.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.dct_method = quality >= 96 || accurateDct ? JDCT_ISLOW : JDCT_FASTEST;
    jpeg_set_colorspace(&info, sampling == JpegSampling::GREY ? JCS_GRAYSCALE : space == JCS_CMYK ? JCS_YCCK : JCS_YCbCr);
    if (progressive)
        jpeg_simple_progression(&info);
    const int wide = sampling == JpegSampling::HALF_WIDE || sampling == JpegSampling::HALF_BOTH ? 2 : 1;
    const int tall = sampling == JpegSampling::HALF_BOTH ? 2 : 1;
    for (int c = 0; c < info.num_components; ++c) {
        const bool full = c == 0 || c == 3;  // luma and black keep every sample
        info.comp_info[c].h_samp_factor = full ? wide : 1;
        info.comp_info[c].v_samp_factor = full ? tall : 1;
    }
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(info.input_components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + info.next_scanline * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace picturewriters

// A JPEG from packed pixels: RGB (JCS_RGB), grey (JCS_GRAYSCALE) or CMYK (JCS_CMYK). Empty if
// libjpeg refused.
inline std::vector<uint8_t> encodeJpeg(std::span<const uint8_t> pixels, int32_t width, int32_t height,
                                       J_COLOR_SPACE space, JpegSampling sampling = JpegSampling::FULL, int quality = 95,
                                       bool progressive = false, bool accurateDct = false)
{
    picturewriters::JpegWriteErrors errors{};
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = picturewriters::jpegWriteFailed;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const bool written = picturewriters::compressJpeg(info, errors, pixels, width, height, space, sampling, quality,
                                                      progressive, accurateDct, jpeg, size);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out;
    if (written)
        out.assign(jpeg, jpeg + size);
    std::free(jpeg);
    return out;
}

struct TgaFixture {
    int32_t width = 0;
    int32_t height = 0;
    bool grey = false;              // 8-bit grey, else 24-bit true colour (stored B, G, R)
    bool runLength = false;         // packets: runs of equal pixels, raw spans otherwise
    bool topDown = false;           // descriptor bit 5: first stored row is the top
    std::vector<uint32_t> pixels;   // 0xRRGGBB (grey: 0..255), top row first
};

inline std::vector<uint8_t> encodeTga(const TgaFixture& fixture)
{
    const size_t pixelBytes = fixture.grey ? 1 : 3;
    std::vector<uint8_t> out(18, 0);
    out[2] = static_cast<uint8_t>((fixture.grey ? 3 : 2) + (fixture.runLength ? 8 : 0));
    out[12] = static_cast<uint8_t>(fixture.width);
    out[13] = static_cast<uint8_t>(fixture.width >> 8);
    out[14] = static_cast<uint8_t>(fixture.height);
    out[15] = static_cast<uint8_t>(fixture.height >> 8);
    out[16] = static_cast<uint8_t>(pixelBytes * 8);
    out[17] = fixture.topDown ? 0x20 : 0x00;
    std::vector<uint32_t> stored;
    for (int32_t row = 0; row < fixture.height; ++row) {
        const int32_t y = fixture.topDown ? row : fixture.height - 1 - row;
        for (int32_t x = 0; x < fixture.width; ++x)
            stored.push_back(fixture.pixels[static_cast<size_t>(y) * static_cast<size_t>(fixture.width) +
                                            static_cast<size_t>(x)]);
    }
    const auto putPixel = [&](uint32_t value) {
        for (size_t i = 0; i < pixelBytes; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));  // B, G, R
    };
    if (!fixture.runLength) {
        for (const uint32_t value : stored)
            putPixel(value);
        return out;
    }
    for (size_t i = 0; i < stored.size();) {
        size_t run = 1;
        while (i + run < stored.size() && run < 128 && stored[i + run] == stored[i])
            ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            putPixel(stored[i]);
            i += run;
            continue;
        }
        size_t span = 1;
        while (i + span < stored.size() && span < 128 &&
               (i + span + 1 >= stored.size() || stored[i + span] != stored[i + span + 1]))
            ++span;
        out.push_back(static_cast<uint8_t>(span - 1));
        for (size_t k = 0; k < span; ++k)
            putPixel(stored[i + k]);
        i += span;
    }
    return out;
}

using Rgbe = std::array<uint8_t, 4>;

// Radiance RGBE: each channel is mantissa x 2^(exponent - 136), so {128, 64, 32, 129} is
// (1, 0.5, 0.25). Run-length scanlines need a width of 8 to 32767.
inline std::vector<uint8_t> encodeHdr(int32_t width, int32_t height, const std::vector<Rgbe>& pixels, bool runLength,
                                      const std::string& identifier = "#?RADIANCE")
{
    const std::string header = identifier + "\nFORMAT=32-bit_rle_rgbe\nEXPOSURE=1.0\n\n-Y " + std::to_string(height) +
                               " +X " + std::to_string(width) + "\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    for (int32_t y = 0; y < height; ++y) {
        const Rgbe* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        if (!runLength) {
            for (int32_t x = 0; x < width; ++x)
                out.insert(out.end(), row[x].begin(), row[x].end());
            continue;
        }
        out.insert(out.end(), {2, 2, static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width)});
        for (size_t channel = 0; channel < 4; ++channel) {
            const auto at = [&](int32_t x) { return row[x][channel]; };
            for (int32_t x = 0; x < width;) {
                int32_t run = 1;
                while (x + run < width && run < 127 && at(x + run) == at(x))
                    ++run;
                if (run >= 3) {
                    out.push_back(static_cast<uint8_t>(128 + run));
                    out.push_back(at(x));
                    x += run;
                    continue;
                }
                int32_t span = 0;
                while (x + span < width && span < 128 &&
                       !(x + span + 2 < width && at(x + span) == at(x + span + 1) && at(x + span) == at(x + span + 2)))
                    ++span;
                if (span == 0)
                    span = 1;
                out.push_back(static_cast<uint8_t>(span));
                for (int32_t k = 0; k < span; ++k)
                    out.push_back(at(x + k));
                x += span;
            }
        }
    }
    return out;
}

// ---- a Picture into a file -------------------------------------------------------------------

// JPEG at quality (1..100), 4:4:4 so colour edges stay sharp.
inline std::vector<uint8_t> encodeJpeg(const Picture& picture, int quality)
{
    return encodeJpeg(picture.rgb, picture.width, picture.height, JCS_RGB, JpegSampling::FULL, quality, false, true);
}

// Named apart from the face tool's own writeJpeg: the tests' JPEG files stay those they were
// written with, whatever that writer chooses.
inline bool writeTestJpeg(const Picture& picture, const std::string& path, int quality = 95)
{
    const std::vector<uint8_t> bytes = encodeJpeg(picture, quality);
    return !bytes.empty() && writeFileBytes(path, bytes);
}

// 24-bit uncompressed TGA, bottom row first, as most tools write it.
inline bool writeTga(const Picture& picture, const std::string& path)
{
    TgaFixture tga{picture.width, picture.height, false, false, false, {}};
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            tga.pixels.push_back(pictureAt(picture, x, y));
    return writeFileBytes(path, encodeTga(tga));
}

// The radiance that tone-maps to level (0..255) at exposure 0: undoes the sRGB curve, then
// 1 - e^-x. Level 255 would need infinity; 12 comes within a level of it.
inline double radianceFor(uint8_t level)
{
    const double encoded = level / 255.0;
    const double linear = encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
    return std::min(12.0, -std::log1p(-std::min(linear, 0.999999)));
}

// Radiance HDR whose radiances tone-map back to the picture's levels, run-length scanlines.
inline bool writeHdr(const Picture& picture, const std::string& path)
{
    std::vector<Rgbe> pixels;
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint32_t rgb = pictureAt(picture, x, y);
            const double value[3] = {radianceFor(static_cast<uint8_t>(rgb >> 16)), radianceFor(static_cast<uint8_t>(rgb >> 8)),
                                     radianceFor(static_cast<uint8_t>(rgb))};
            const double largest = std::max({value[0], value[1], value[2]});
            Rgbe rgbe{0, 0, 0, 0};
            if (largest > 1e-32) {
                int exponent = 0;
                std::frexp(largest, &exponent);
                for (size_t c = 0; c < 3; ++c)
                    rgbe[c] = static_cast<uint8_t>(std::min(255.0, std::ldexp(value[c], 8 - exponent) + 0.5));
                rgbe[3] = static_cast<uint8_t>(exponent + 128);
            }
            pixels.push_back(rgbe);
        }
    const bool runLength = picture.width >= 8 && picture.width <= 32767;
    return writeFileBytes(path, encodeHdr(picture.width, picture.height, pixels, runLength));
}
