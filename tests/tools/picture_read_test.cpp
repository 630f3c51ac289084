// The picture reader on files made here: round trips through every format and form, scaled JPEG
// sizes, the tone curve, and bad input of each format (cut, damaged, declaring huge sizes). The
// table of formats: names to formats, the lists users read, and every written format read back.
#include "decoders/picture_formats.h"
#include "decoders/picture_read.h"

#include "support/bmp_writer.h"
#include "support/picture_writers.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "test_sky/photographic_sky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <sstream>

namespace {

// Smooth, so JPEG keeps it close; every channel varies so a swapped channel shows.
uint32_t gradientAt(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const uint32_t red = static_cast<uint32_t>(x * 255 / std::max(width - 1, 1));
    const uint32_t green = static_cast<uint32_t>(y * 255 / std::max(height - 1, 1));
    const uint32_t blue = static_cast<uint32_t>((x + y) * 255 / std::max(width + height - 2, 1));
    return red << 16 | green << 8 | blue;
}

Picture gradientPicture(int32_t width, int32_t height)
{
    Picture picture = makePicture(width, height, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            setPictureAt(picture, x, y, gradientAt(x, y, width, height));
    return picture;
}

uint8_t channelOf(uint32_t rgb, int32_t channel)
{
    return static_cast<uint8_t>(rgb >> (16 - 8 * channel));
}

// A picture from a function of the position, 0xRRGGBB.
template <typename ColourAt>
Picture pictureOf(int32_t width, int32_t height, ColourAt colourAt)
{
    Picture picture = makePicture(width, height, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            setPictureAt(picture, x, y, colourAt(x, y));
    return picture;
}

uint32_t greyRgb(uint32_t value)
{
    return value * 0x010101u;
}

// PNG samples for a picture: its channels, plus extra per-pixel samples (alpha) from a function.
PngFixture pngOf(const Picture& picture, int colourType, int bitDepth = 8)
{
    PngFixture fixture;
    fixture.width = picture.width;
    fixture.height = picture.height;
    fixture.colourType = colourType;
    fixture.bitDepth = bitDepth;
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint32_t rgb = pictureAt(picture, x, y);
            const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
            for (int32_t c = 0; c < (grey ? 1 : 3); ++c)
                fixture.samples.push_back(channelOf(rgb, c));
            if ((colourType & PNG_COLOR_MASK_ALPHA) != 0)
                fixture.samples.push_back(static_cast<uint16_t>((x * 37 + y * 11) & 0xFF));  // any alpha
        }
    return fixture;
}

std::vector<uint8_t> rgbJpeg(const Picture& picture, bool progressive = false)
{
    return encodeJpeg(picture.rgb, picture.width, picture.height, JCS_RGB, JpegSampling::FULL, 95, progressive);
}

TgaFixture tgaOf(const Picture& picture, bool runLength, bool topDown)
{
    TgaFixture fixture;
    fixture.width = picture.width;
    fixture.height = picture.height;
    fixture.runLength = runLength;
    fixture.topDown = topDown;
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            fixture.pixels.push_back(pictureAt(picture, x, y));
    return fixture;
}

// A TGA made byte by byte, for the forms TgaFixture does not write: the 18-byte header, the
// image identifier, the colour map's bytes and the pixel data as given.
struct TgaForm {
    uint8_t mapType = 0;
    uint8_t imageType = 2;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapBits = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bitsPerPixel = 24;
    uint8_t descriptor = 0;  // 0x20: top row first
    std::string id;
    std::vector<uint8_t> map;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> tgaBytes(const TgaForm& form)
{
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(form.id.size()), form.mapType, form.imageType,
                                  static_cast<uint8_t>(form.mapFirst), static_cast<uint8_t>(form.mapFirst >> 8),
                                  static_cast<uint8_t>(form.mapLength), static_cast<uint8_t>(form.mapLength >> 8),
                                  form.mapBits, 0, 0, 0, 0,
                                  static_cast<uint8_t>(form.width), static_cast<uint8_t>(form.width >> 8),
                                  static_cast<uint8_t>(form.height), static_cast<uint8_t>(form.height >> 8),
                                  form.bitsPerPixel, form.descriptor};
    // Byte by byte: GCC 12 mistakes a range insert into this vector for an overflow.
    for (const char c : form.id)
        bytes.push_back(static_cast<uint8_t>(c));
    for (const std::vector<uint8_t>* part : {&form.map, &form.data})
        for (const uint8_t byte : *part)
            bytes.push_back(byte);
    return bytes;
}

// The JPEG with a few stray bytes before its first quantisation table marker, which libjpeg
// skips with a warning: every pixel is still there.
std::vector<uint8_t> withExtraneousBytes(std::vector<uint8_t> jpeg)
{
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDB) {
            jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(i), {0x12, 0x34, 0x56});
            return jpeg;
        }
    return {};
}

std::vector<uint8_t> bmpOf(const Picture& picture)
{
    return encodeBmp(picture24(picture.width, picture.height, [&](int32_t x, int32_t y) { return pictureAt(picture, x, y); }));
}

// A PPM or PGM: the header as given, then the samples, one byte each or, for 16-bit ones, two
// bytes each, high first.
std::vector<uint8_t> pnmBytes(const std::string& header, const std::vector<uint16_t>& samples, bool twoBytes)
{
    std::vector<uint8_t> bytes(header.begin(), header.end());
    for (const uint16_t sample : samples) {
        if (twoBytes)
            bytes.push_back(static_cast<uint8_t>(sample >> 8));
        bytes.push_back(static_cast<uint8_t>(sample));
    }
    return bytes;
}

// The picture's samples, each times scale, and its grey samples (the red channel).
std::vector<uint16_t> samplesOf(const Picture& picture, uint16_t scale = 1, bool grey = false)
{
    std::vector<uint16_t> samples;
    for (size_t i = 0; i < picture.rgb.size(); i += grey ? 3 : 1)
        samples.push_back(static_cast<uint16_t>(picture.rgb[i] * scale));
    return samples;
}

// HDR pixels whose channels are exact: mantissa m with exponent 136 + k is m x 2^k.
std::vector<Rgbe> hdrPixels(int32_t width, int32_t height)
{
    std::vector<Rgbe> pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back({static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 64), 128,
                              static_cast<uint8_t>(128 + (x % 3))});  // exponents 128..130: / 256, 128, 64
    return pixels;
}

Picture hdrExpected(int32_t width, int32_t height, double exposure)
{
    return pictureOf(width, height, [&](int32_t x, int32_t y) {
        const float scale = std::ldexp(1.0f, 128 + (x % 3) - 136);
        const float values[3] = {static_cast<float>(x * 16) * scale, static_cast<float>(y * 64) * scale, 128 * scale};
        uint32_t rgb = 0;
        for (const float value : values)
            rgb = rgb << 8 | toneMapped(value, exposure);
        return rgb;
    });
}

double meanError(const Picture& got, const Picture& expected)
{
    double sum = 0;
    for (size_t i = 0; i < got.rgb.size(); ++i)
        sum += std::abs(int32_t{got.rgb[i]} - int32_t{expected.rgb[i]});
    return sum / static_cast<double>(std::max<size_t>(got.rgb.size(), 1));
}

void expectPicture(const PictureRead& read, const Picture& expected, double allowedMeanError)
{
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.picture.width, expected.width);
    ASSERT_EQ(read.picture.height, expected.height);
    ASSERT_EQ(read.picture.rgb.size(), expected.rgb.size());
    if (allowedMeanError > 0) {
        EXPECT_LE(meanError(read.picture, expected), allowedMeanError);
        return;
    }
    for (int32_t y = 0; y < expected.height; ++y)
        for (int32_t x = 0; x < expected.width; ++x)
            if (pictureAt(read.picture, x, y) != pictureAt(expected, x, y)) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): expected " << std::hex << pictureAt(expected, x, y)
                              << ", got " << pictureAt(read.picture, x, y);
                return;
            }
}

struct RoundTrip {
    std::string name;
    std::vector<uint8_t> bytes;
    Picture expected;
    double allowedMeanError;  // 0: exact
    std::string note;
};

std::vector<RoundTrip> roundTrips()
{
    const Picture picture = gradientPicture(23, 17);
    const Picture greyPicture = pictureOf(23, 17, [](int32_t x, int32_t y) { return greyRgb(static_cast<uint32_t>(x * 10 + y)); });
    std::vector<RoundTrip> trips;

    trips.push_back({"png rgb 8", encodePng(pngOf(picture, PNG_COLOR_TYPE_RGB)), picture, 0, ""});
    trips.push_back({"png rgba 8", encodePng(pngOf(picture, PNG_COLOR_TYPE_RGB_ALPHA)), picture, 0, "alpha dropped"});
    trips.push_back({"png grey 8", encodePng(pngOf(greyPicture, PNG_COLOR_TYPE_GRAY)), greyPicture, 0, ""});
    trips.push_back({"png grey alpha 8", encodePng(pngOf(greyPicture, PNG_COLOR_TYPE_GRAY_ALPHA)), greyPicture, 0,
                     "alpha dropped"});
    PngFixture interlaced = pngOf(picture, PNG_COLOR_TYPE_RGB);
    interlaced.interlaced = true;
    trips.push_back({"png rgb 8 interlaced", encodePng(interlaced), picture, 0, ""});

    // Two-bit grey widens by repeating its bits: 0, 85, 170, 255.
    PngFixture grey2;
    grey2.width = 7;
    grey2.height = 3;
    grey2.colourType = PNG_COLOR_TYPE_GRAY;
    grey2.bitDepth = 2;
    for (int32_t i = 0; i < 21; ++i)
        grey2.samples.push_back(static_cast<uint16_t>(i % 4));
    trips.push_back({"png grey 2", encodePng(grey2),
                     pictureOf(7, 3, [](int32_t x, int32_t y) { return greyRgb(static_cast<uint32_t>((y * 7 + x) % 4) * 85); }), 0,
                     ""});

    // A 4-bit palette with transparent entries: the colours come through, the alpha does not.
    PngFixture palette;
    palette.width = 5;
    palette.height = 4;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 4;
    palette.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFEDCBA};
    palette.paletteAlpha = {0, 128};
    for (int32_t i = 0; i < 20; ++i)
        palette.samples.push_back(static_cast<uint16_t>(i % 5));
    trips.push_back({"png palette 4 with tRNS", encodePng(palette),
                     pictureOf(5, 4, [&](int32_t x, int32_t y) { return palette.palette[static_cast<size_t>((y * 5 + x) % 5)]; }),
                     0, "alpha dropped"});

    // Every 16-bit value once, each expected rounded to the nearest 8-bit value (v / 257; never
    // exactly half way), interlaced as well.
    PngFixture deep;
    deep.width = 256;
    deep.height = 256;
    deep.colourType = PNG_COLOR_TYPE_GRAY;
    deep.bitDepth = 16;
    for (uint32_t value = 0; value < 65536; ++value)
        deep.samples.push_back(static_cast<uint16_t>(value));
    const Picture deepExpected = pictureOf(256, 256, [](int32_t x, int32_t y) {
        return greyRgb(static_cast<uint32_t>(std::lround((y * 256 + x) / 257.0)));
    });
    trips.push_back({"png grey 16", encodePng(deep), deepExpected, 0, "16 bits to 8"});
    deep.interlaced = true;
    trips.push_back({"png grey 16 interlaced", encodePng(deep), deepExpected, 0, "16 bits to 8"});
    PngFixture deepColour = pngOf(picture, PNG_COLOR_TYPE_RGB_ALPHA, 16);
    for (uint16_t& sample : deepColour.samples)
        sample = static_cast<uint16_t>(sample * 257);  // v * 257 scales back to v exactly
    trips.push_back({"png rgba 16", encodePng(deepColour), picture, 0, "16 bits to 8, alpha dropped"});

    trips.push_back({"jpeg rgb", rgbJpeg(picture), picture, 2.0, ""});
    trips.push_back({"jpeg rgb progressive", rgbJpeg(picture, true), picture, 2.0, ""});
    std::vector<uint8_t> greyBytes;
    for (size_t i = 0; i < greyPicture.rgb.size(); i += 3)
        greyBytes.push_back(greyPicture.rgb[i]);
    trips.push_back({"jpeg grey", encodeJpeg(greyBytes, 23, 17, JCS_GRAYSCALE, JpegSampling::GREY), greyPicture, 2.0, ""});
    // Stored CMYK as decoders return it: (r, g, b, 255) means no black, so the colour itself.
    std::vector<uint8_t> cmykBytes;
    for (size_t i = 0; i < picture.rgb.size(); i += 3)
        cmykBytes.insert(cmykBytes.end(), {picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2], 255});
    trips.push_back({"jpeg cmyk", encodeJpeg(cmykBytes, 23, 17, JCS_CMYK), picture, 2.0, "CMYK to RGB"});

    trips.push_back({"tga rgb bottom-up", encodeTga(tgaOf(picture, false, false)), picture, 0, ""});
    trips.push_back({"tga rgb top-down", encodeTga(tgaOf(picture, false, true)), picture, 0, ""});
    const Picture blocky = pictureOf(23, 17, [](int32_t x, int32_t y) { return x < 9 ? 0x336699u : gradientAt(x, y, 23, 17); });
    trips.push_back({"tga rgb run-length", encodeTga(tgaOf(blocky, true, false)), blocky, 0, ""});
    TgaFixture greyTga = tgaOf(greyPicture, true, true);
    greyTga.grey = true;
    for (uint32_t& value : greyTga.pixels)
        value &= 0xFF;
    trips.push_back({"tga grey run-length", encodeTga(greyTga), greyPicture, 0, ""});

    // Forms written byte by byte, 3 x 2 pixels: top row red, green, blue; bottom row black, white,
    // grey 0x80 (5-5-5 widens v as v x 255 / 31: 31 is 255, 16 is 0x83; grey 16 is grey then alpha).
    const Picture six = pictureOf(3, 2, [](int32_t x, int32_t y) {
        const uint32_t colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, 0x808080};
        return colours[y * 3 + x];
    });
    const Picture sixGrey = pictureOf(3, 2, [](int32_t x, int32_t y) { return greyRgb(static_cast<uint32_t>(y * 3 + x) * 40); });
    const Picture six555 = pictureOf(3, 2, [](int32_t x, int32_t y) {
        const uint32_t colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, 0x838383};
        return colours[y * 3 + x];
    });
    TgaForm bgra;
    bgra.width = 3;
    bgra.height = 2;
    bgra.bitsPerPixel = 32;
    bgra.descriptor = 0x28;  // top row first, 8 alpha bits
    bgra.id = "made by a test";
    bgra.data = {0, 0, 255, 7, 0, 255, 0, 7, 255, 0, 0, 7, 0, 0, 0, 7, 255, 255, 255, 7, 128, 128, 128, 7};
    trips.push_back({"tga 32-bit top-down with an image id", tgaBytes(bgra), six, 0, ""});
    TgaForm rgb555 = bgra;
    rgb555.bitsPerPixel = 16;
    rgb555.descriptor = 0;  // bottom row first
    rgb555.data = {0x00, 0x00, 0xFF, 0x7F, 0x10, 0x42, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00};
    trips.push_back({"tga 16-bit 5-5-5 bottom-up", tgaBytes(rgb555), six555, 0, ""});
    TgaForm greyAlpha = bgra;
    greyAlpha.imageType = 11;  // grey, run-length
    greyAlpha.bitsPerPixel = 16;
    greyAlpha.data = {0x05, 0, 9, 40, 9, 80, 9, 120, 9, 160, 9, 200, 9};
    trips.push_back({"tga grey and alpha run-length", tgaBytes(greyAlpha), sixGrey, 0, ""});
    // Colour-mapped: the map's first entry is index 2, so index 2 is red; 9 lies past the map.
    TgaForm mapped;
    mapped.mapType = 1;
    mapped.imageType = 9;  // mapped, run-length
    mapped.mapFirst = 2;
    mapped.mapLength = 6;
    mapped.mapBits = 24;
    mapped.width = 3;
    mapped.height = 2;
    mapped.bitsPerPixel = 8;
    mapped.descriptor = 0x20;
    mapped.map = {0, 0, 255, 0, 255, 0, 255, 0, 0, 1, 1, 1, 255, 255, 255, 128, 128, 128};
    mapped.data = {0x02, 2, 3, 4, 0x80, 9, 0x01, 6, 7};
    trips.push_back({"tga colour-mapped run-length", tgaBytes(mapped), six, 0, ""});
    TgaForm mapped16 = mapped;
    mapped16.imageType = 1;
    mapped16.mapBits = 32;
    mapped16.bitsPerPixel = 16;
    mapped16.map = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 128, 128, 128, 0};
    mapped16.data = {2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0};
    trips.push_back({"tga 16-bit indices into a 32-bit map", tgaBytes(mapped16), six, 0, ""});

    trips.push_back({"hdr flat", encodeHdr(5, 3, hdrPixels(5, 3), false), hdrExpected(5, 3, 0), 0, "tone-mapped"});
    trips.push_back({"hdr run-length", encodeHdr(16, 4, hdrPixels(16, 4), true), hdrExpected(16, 4, 0), 0, "tone-mapped"});
    trips.push_back({"hdr rgbe identifier", encodeHdr(5, 3, hdrPixels(5, 3), false, "#?RGBE"), hdrExpected(5, 3, 0), 0,
                     "tone-mapped"});

    trips.push_back({"bmp 24", bmpOf(picture), picture, 0, ""});
    BmpFixture topDown = picture24(23, 17, [&](int32_t x, int32_t y) { return pictureAt(picture, x, y); });
    topDown.topDown = true;
    trips.push_back({"bmp 24 top-down", encodeBmp(topDown), picture, 0, ""});
    BmpFixture indexed = picture24(5, 4, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x + y) % 3); });
    indexed.bitsPerPixel = 8;
    indexed.colourTable = {0x102030, 0x405060, 0x708090};
    trips.push_back({"bmp 8 palette", encodeBmp(indexed),
                     pictureOf(5, 4, [&](int32_t x, int32_t y) { return indexed.colourTable[static_cast<size_t>((x + y) % 3)]; }), 0,
                     ""});

    // PPM and PGM headers as people write them by hand: any whitespace, comments between fields,
    // one byte after the maxval; bytes after the picture are left unread.
    trips.push_back({"ppm", pnmBytes("P6\n23 17\n255\n", samplesOf(picture), false), picture, 0, ""});
    std::vector<uint8_t> commented = pnmBytes("P6 # made by hand\n#\n23\t# wide\r\n 17\r# high\n255\r", samplesOf(picture), false);
    commented.insert(commented.end(), {'P', '6', '\n'});
    trips.push_back({"ppm with comments and bytes after it", commented, picture, 0, ""});
    // v x 257 of 65535 is v of 255 exactly.
    trips.push_back({"ppm maxval 65535", pnmBytes("P6 23 17 65535\n", samplesOf(picture, 257), true), picture, 0, "16 bits to 8"});
    trips.push_back({"pgm", pnmBytes("P5\n23 17\n255\n", samplesOf(greyPicture, 1, true), false), greyPicture, 0, ""});
    trips.push_back({"pgm maxval 65535", pnmBytes("P5\n23 17\n65535\n", samplesOf(greyPicture, 257, true), true), greyPicture, 0,
                     "16 bits to 8"});
    // Rounded to the nearest level, half up: 50 of 100 is 127.5, 385 and 386 of 65535 are 1.498
    // and 1.502; a sample over the maxval is the maxval.
    struct Levels {
        const char* name;
        const char* header;
        bool twoBytes;
        std::vector<uint16_t> samples;
        std::vector<uint32_t> expected;
        const char* note;
    };
    const Levels levels[] = {
        {"pgm maxval 1", "P5 4 1 1\n", false, {0, 1, 0, 1}, {0, 255, 0, 255}, ""},
        {"pgm maxval 100", "P5 4 1 100\n", false, {0, 50, 100, 200}, {0, 128, 255, 255}, ""},
        {"pgm maxval 256", "P5 4 1 256\n", true, {0, 128, 256, 1000}, {0, 128, 255, 255}, "16 bits to 8"},
        {"pgm maxval 65535 rounding", "P5 4 1 65535\n", true, {128, 129, 385, 386}, {0, 1, 1, 2}, "16 bits to 8"},
    };
    for (const Levels& l : levels)
        trips.push_back({l.name, pnmBytes(l.header, l.samples, l.twoBytes),
                         pictureOf(4, 1, [&](int32_t x, int32_t) { return greyRgb(l.expected[static_cast<size_t>(x)]); }), 0, l.note});
    return trips;
}

TEST(PictureRead, RoundTripsThroughEveryFormat)
{
    for (const RoundTrip& trip : roundTrips()) {
        SCOPED_TRACE(trip.name);
        ASSERT_FALSE(trip.bytes.empty());
        const PictureRead read = readPictureFromMemory(trip.bytes.data(), trip.bytes.size());
        expectPicture(read, trip.expected, trip.allowedMeanError);
        EXPECT_EQ(readNotesText(read), trip.note);
        EXPECT_EQ(read.fileWidth, trip.expected.width);
        EXPECT_EQ(read.fileHeight, trip.expected.height);
    }
}

TEST(PictureRead, ExposureScalesHdrRadiance)
{
    const std::vector<uint8_t> bytes = encodeHdr(16, 4, hdrPixels(16, 4), true);
    for (const double exposure : {-2.0, 1.0, 3.5}) {
        SCOPED_TRACE(exposure);
        ReadOptions options;
        options.exposure = exposure;
        expectPicture(readPictureFromMemory(bytes.data(), bytes.size(), options), hdrExpected(16, 4, exposure), 0);
    }
}

TEST(PictureRead, JpegDecodesAtTheSmallestScaleKeepingTheMinimum)
{
    // 65 x 49: the scaled sizes round up (1/2: 33 x 25, 1/4: 17 x 13, 1/8: 9 x 7).
    const Picture picture = gradientPicture(65, 49);
    const std::vector<uint8_t> bytes = rgbJpeg(picture);
    struct Case {
        int32_t minWidth, minHeight, width, height;
        const char* note;
    };
    const Case cases[] = {
        {0, 0, 65, 49, ""},         {1, 1, 9, 7, "decoded at 1/8"},   {9, 7, 9, 7, "decoded at 1/8"},
        {10, 0, 17, 13, "decoded at 1/4"}, {0, 8, 17, 13, "decoded at 1/4"}, {17, 13, 17, 13, "decoded at 1/4"},
        {18, 0, 33, 25, "decoded at 1/2"}, {33, 25, 33, 25, "decoded at 1/2"}, {34, 0, 65, 49, ""},
        {0, 26, 65, 49, ""},        {65, 49, 65, 49, ""},             {1000, 1000, 65, 49, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minWidth) + " x " + std::to_string(c.minHeight));
        ReadOptions options;
        options.minWidth = c.minWidth;
        options.minHeight = c.minHeight;
        const PictureRead read = readPictureFromMemory(bytes.data(), bytes.size(), options);
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(read.picture.width, c.width);
        EXPECT_EQ(read.picture.height, c.height);
        EXPECT_EQ(read.picture.rgb.size(), static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 3);
        EXPECT_EQ(read.fileWidth, 65);
        EXPECT_EQ(read.fileHeight, 49);
        EXPECT_EQ(readNotesText(read), c.note);
        // Still the same picture, smaller: compare with the full picture's matching pixels.
        // Each pixel the mean of a block, which for a gradient is the block's middle.
        const int32_t factor = (65 + c.width - 1) / c.width;
        const Picture expected = pictureOf(c.width, c.height, [&](int32_t x, int32_t y) {
            return gradientAt(std::min(x * factor + factor / 2, 64), std::min(y * factor + factor / 2, 48), 65, 49);
        });
        EXPECT_LE(meanError(read.picture, expected), 4.0);
    }
}

TEST(PictureRead, ToneCurve)
{
    struct Case {
        float radiance;
        uint8_t expected;
    };
    // 1 - e^-x, then sRGB: 0.001 -> 3.29, 0.1 -> 86.9, 1 -> 208.2, 4 -> 252.9, 16 -> 254.99998.
    const Case cases[] = {
        {0.0f, 0},    {-1.0f, 0},   {std::numeric_limits<float>::quiet_NaN(), 0},
        {0.001f, 3},  {0.1f, 87},   {0.5f, 168},
        {1.0f, 208},  {4.0f, 253},  {16.0f, 255},
        {1e30f, 255}, {std::numeric_limits<float>::infinity(), 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toneMapped(c.radiance, 0.0), c.expected) << c.radiance;
    // One stop up is twice the radiance; one down, half.
    for (const float radiance : {0.0005f, 0.03f, 0.25f, 0.7f, 3.0f}) {
        EXPECT_EQ(toneMapped(radiance, 1.0), toneMapped(2 * radiance, 0.0)) << radiance;
        EXPECT_EQ(toneMapped(radiance, -1.0), toneMapped(radiance / 2, 0.0)) << radiance;
    }
    // Never falling as radiance grows: no hard clip, no fold-over.
    uint8_t previous = 0;
    for (float radiance = 0.0f; radiance < 20.0f; radiance += 0.001f) {
        const uint8_t value = toneMapped(radiance, 0.0);
        ASSERT_GE(value, previous) << radiance;
        previous = value;
    }
}

// ---- bad input ------------------------------------------------------------------------------

uint32_t crc32Of(const uint8_t* bytes, size_t size)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void putBig32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// A real PNG whose header declares another size (its checksum made right again).
std::vector<uint8_t> pngDeclaring(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bytes = encodePng(pngOf(gradientPicture(4, 4), PNG_COLOR_TYPE_RGB));
    putBig32(bytes, 16, width);  // 8 signature, 4 length, 4 "IHDR"
    putBig32(bytes, 20, height);
    putBig32(bytes, 29, crc32Of(bytes.data() + 12, 17));
    return bytes;
}

// A real JPEG whose frame header declares another size.
std::vector<uint8_t> jpegDeclaring(uint16_t width, uint16_t height)
{
    std::vector<uint8_t> bytes = rgbJpeg(gradientPicture(16, 16));
    for (size_t i = 2; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {  // baseline start of frame
            bytes[i + 5] = static_cast<uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<uint8_t>(height);
            bytes[i + 7] = static_cast<uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<uint8_t>(width);
            return bytes;
        }
    return {};
}

// The JPEG's markers before its frame, then the end marker: a valid stream with no picture.
std::vector<uint8_t> jpegTablesOnly(const std::vector<uint8_t>& jpeg)
{
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            std::vector<uint8_t> bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(i));
            bytes.insert(bytes.end(), {0xFF, 0xD9});
            return bytes;
        }
    return {};
}

std::vector<uint8_t> tgaDeclaring(uint16_t width, uint16_t height)
{
    std::vector<uint8_t> bytes = encodeTga(tgaOf(gradientPicture(4, 4), false, false));
    bytes[12] = static_cast<uint8_t>(width);
    bytes[13] = static_cast<uint8_t>(width >> 8);
    bytes[14] = static_cast<uint8_t>(height);
    bytes[15] = static_cast<uint8_t>(height >> 8);
    return bytes;
}

std::vector<uint8_t> hdrDeclaringFormat(const std::string& formatLine, const std::string& resolution)
{
    const std::string text = "#?RADIANCE\n" + formatLine + "\n" + resolution + "\n";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.resize(bytes.size() + 64, 0x80);
    return bytes;
}

std::vector<uint8_t> hdrDeclaring(const std::string& resolution)
{
    return hdrDeclaringFormat("FORMAT=32-bit_rle_rgbe\n", resolution);
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t keep)
{
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

std::vector<uint8_t> cutFromEnd(std::vector<uint8_t> bytes, size_t drop)
{
    bytes.resize(bytes.size() - std::min(drop, bytes.size()));
    return bytes;
}

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(generator());
    return bytes;
}

struct BadInput {
    std::string name;
    std::vector<uint8_t> bytes;
    bool tgaAllowed;
    std::string error;  // exact, or a prefix when it ends in ": "
};

std::vector<BadInput> badInputs()
{
    const Picture picture = gradientPicture(23, 17);
    const std::vector<uint8_t> png = encodePng(pngOf(picture, PNG_COLOR_TYPE_RGB));
    PngFixture interlacedFixture = pngOf(picture, PNG_COLOR_TYPE_RGB);
    interlacedFixture.interlaced = true;
    const std::vector<uint8_t> interlaced = encodePng(interlacedFixture);
    const std::vector<uint8_t> jpeg = rgbJpeg(picture);
    const std::vector<uint8_t> progressive = rgbJpeg(picture, true);
    const std::vector<uint8_t> tga = encodeTga(tgaOf(picture, false, false));
    const std::vector<uint8_t> tgaRuns = encodeTga(tgaOf(picture, true, false));
    const std::vector<uint8_t> hdrFlat = encodeHdr(5, 3, hdrPixels(5, 3), false);
    const std::vector<uint8_t> hdrRuns = encodeHdr(16, 4, hdrPixels(16, 4), true);
    const std::vector<uint8_t> bmp = bmpOf(picture);

    std::vector<uint8_t> pngBadCrc = png;
    pngBadCrc[29] ^= 1;
    // A run-length scanline whose first span has length 0, then zeros.
    std::vector<uint8_t> hdrEmptyRun = hdrDeclaring("-Y 1 +X 8");
    hdrEmptyRun.resize(hdrEmptyRun.size() - 64);
    hdrEmptyRun.insert(hdrEmptyRun.end(), {2, 2, 0, 8, 0});
    hdrEmptyRun.resize(hdrEmptyRun.size() + 64, 0);
    // A run-length scanline stating another width, and one whose first run is longer than it.
    std::vector<uint8_t> hdrOtherLength = hdrRuns;
    const std::string hdrText(hdrRuns.begin(), hdrRuns.end());
    const size_t pixelsAt = hdrText.find("+X 16\n") + 6;
    hdrOtherLength[pixelsAt + 3] = 15;
    std::vector<uint8_t> hdrLongRun = hdrRuns;
    hdrLongRun[pixelsAt + 4] = 128 + 17;
    std::vector<uint8_t> hdrXyze = hdrFlat;
    const size_t formatAt = std::string(hdrFlat.begin(), hdrFlat.end()).find("rgbe\n");
    std::copy_n("xyze", 4, hdrXyze.begin() + static_cast<std::ptrdiff_t>(formatAt));
    TgaForm tgaMapped;
    tgaMapped.mapType = 1;
    tgaMapped.imageType = 1;
    tgaMapped.mapLength = 2;
    tgaMapped.mapBits = 24;
    tgaMapped.width = 2;
    tgaMapped.height = 2;
    tgaMapped.bitsPerPixel = 8;
    tgaMapped.map = {1, 2, 3, 4, 5, 6};
    tgaMapped.data = {0, 1, 1, 0};
    const auto tgaVariant = [&](const std::function<void(TgaForm&)>& change) {
        TgaForm form = tgaMapped;
        change(form);
        return tgaBytes(form);
    };
    std::vector<uint8_t> hdrRunOn = hdrFlat;
    hdrRunOn.insert(hdrRunOn.begin() + 10, 'X');  // "#?RADIANCEX"
    BmpFixture jpegInBmp = picture24(2, 2, [](int32_t, int32_t) { return 0u; });
    jpegInBmp.compression = 4;
    // Run-length BMP that ends the picture at once: a valid file of any declared size.
    BmpFixture hugeRle;
    hugeRle.width = 20000;
    hugeRle.height = 20000;
    hugeRle.bitsPerPixel = 8;
    hugeRle.compression = 1;
    hugeRle.colourTable = {0x000000};
    hugeRle.rawData = {0, 1};
    const std::vector<uint8_t> ppm = pnmBytes("P6 23 17 255\n", samplesOf(picture), false);
    const auto ppmOf = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };

    return {
        {"empty", {}, true, "not a picture"},
        {"random bytes, TGA not allowed", randomBytes(1000, 1), false, "not a picture"},
        {"a TGA when TGA is not allowed", tga, false, "not a picture"},
        {"png signature only", cut(png, 8), true, "cut short"},
        {"png cut inside the header", cut(png, 20), true, "cut short"},
        {"png cut inside the pixel data", cut(png, png.size() / 2), true, "cut short"},
        {"interlaced png cut inside the pixel data", cut(interlaced, interlaced.size() / 2), true, "cut short"},
        {"png without its end chunk", cutFromEnd(png, 12), true, "cut short"},
        {"png header checksum wrong", pngBadCrc, true, "bad PNG: "},
        {"png 40000 x 10", pngDeclaring(40000, 10), true, "over 32768 pixels on a side (40000 x 10)"},
        {"png 10 x 32769", pngDeclaring(10, 32769), true, "over 32768 pixels on a side (10 x 32769)"},
        {"png 2^31-1 wide", pngDeclaring(0x7FFFFFFF, 1), true, "over 32768 pixels on a side (2147483647 x 1)"},
        {"png 20000 x 20000", pngDeclaring(20000, 20000), true, "over 1 GiB decoded (20000 x 20000)"},
        {"png 32768 x 32768", pngDeclaring(32768, 32768), true, "over 1 GiB decoded (32768 x 32768)"},
        {"jpeg start only", cut(jpeg, 3), true, "cut short"},
        {"jpeg cut inside the headers", cut(jpeg, 100), true, "cut short"},
        {"jpeg of tables only", jpegTablesOnly(jpeg), true, "bad JPEG: no frame"},
        {"jpeg cut inside the pixel data", cut(jpeg, jpeg.size() - 200), true, "cut short"},
        {"jpeg without its end marker", cutFromEnd(jpeg, 2), true, "cut short"},
        {"progressive jpeg cut", cut(progressive, progressive.size() - 200), true, "cut short"},
        {"jpeg 40000 x 10", jpegDeclaring(40000, 10), true, "over 32768 pixels on a side (40000 x 10)"},
        {"jpeg 30000 x 30000", jpegDeclaring(30000, 30000), true, "over 1 GiB decoded (30000 x 30000)"},
        {"tga cut inside the pixel data", cut(tga, tga.size() - 10), true, "cut short"},
        {"tga missing its last byte", cutFromEnd(tga, 1), true, "cut short"},
        {"run-length tga cut", cut(tgaRuns, tgaRuns.size() - 10), true, "cut short"},
        {"tga 40000 x 10", tgaDeclaring(40000, 10), true, "over 32768 pixels on a side (40000 x 10)"},
        {"tga cut inside its header", cut(tga, 17), true, "cut short"},
        {"tga cut inside its image id", cut(tgaVariant([](TgaForm& f) { f.id = "an image id"; }), 18 + 4), true, "cut short"},
        {"tga cut inside its colour map", cut(tgaBytes(tgaMapped), 18 + 5), true, "cut short"},
        {"mapped tga cut inside the pixels", cutFromEnd(tgaBytes(tgaMapped), 1), true, "cut short"},
        {"run-length tga cut after a packet's count", tgaVariant([](TgaForm& f) { f.imageType = 9; f.data = {0x81}; }), true, "cut short"},
        // Refused from its length alone, before a picture of 983 MB is made for it.
        {"run-length tga of 32768 x 10000 in one packet", tgaVariant([](TgaForm& f) {
             f = TgaForm{};
             f.imageType = 10;
             f.width = 32768;
             f.height = 10000;
             f.data = {0x81, 1, 2, 3};
         }), true, "cut short"},
        {"tga colour map type 2", tgaVariant([](TgaForm& f) { f.mapType = 2; }), true, "not a picture"},
        {"tga image type 4", tgaVariant([](TgaForm& f) { f.mapType = 0; f.imageType = 4; }), true, "not a picture"},
        {"mapped tga of true-colour type", tgaVariant([](TgaForm& f) { f.imageType = 2; }), true, "not a picture"},
        {"tga 0 pixels wide", tgaVariant([](TgaForm& f) { f.width = 0; }), true, "not a picture"},
        {"tga 0 pixels high", tgaVariant([](TgaForm& f) { f.height = 0; }), true, "not a picture"},
        {"tga 12 bits per pixel", tgaVariant([](TgaForm& f) { f.mapType = 0; f.imageType = 2; f.bitsPerPixel = 12; }), true,
         "not a picture"},
        {"mapped tga with 24-bit indices", tgaVariant([](TgaForm& f) { f.bitsPerPixel = 24; }), true, "not a picture"},
        {"mapped tga with 12-bit entries", tgaVariant([](TgaForm& f) { f.mapBits = 12; }), true, "not a picture"},
        {"mapped tga with an empty map", tgaVariant([](TgaForm& f) { f.mapLength = 0; f.map.clear(); }), true,
         "bad TGA: empty colour map"},
        {"tga 20000 x 20000", tgaDeclaring(20000, 20000), true, "over 1 GiB decoded (20000 x 20000)"},
        {"hdr cut inside the header", cut(hdrFlat, 20), true, "cut short"},
        {"flat hdr missing its last byte", cutFromEnd(hdrFlat, 1), true, "cut short"},
        {"run-length hdr cut", cut(hdrRuns, hdrRuns.size() - 30), true, "cut short"},
        {"hdr with an empty span", hdrEmptyRun, true, "bad HDR: empty run"},
        {"hdr cut inside its identifier", cut(hdrFlat, 8), true, "not a picture"},
        {"hdr identifier without its newline", cut(hdrFlat, 10), true, "cut short"},
        {"hdr cut inside its resolution line", cut(hdrFlat, pixelsAt - 3), true, "cut short"},
        {"hdr cut before a run-length scanline", cut(hdrRuns, pixelsAt + 2), true, "cut short"},
        {"hdr cut after a run's count", cut(hdrRuns, pixelsAt + 5), true, "cut short"},
        {"hdr without a format line", hdrDeclaringFormat("", "-Y 1 +X 1"), true, "bad HDR: no FORMAT=32-bit_rle_rgbe line"},
        {"hdr of xyze", hdrXyze, true, "bad HDR: no FORMAT=32-bit_rle_rgbe line"},
        {"hdr scanline of another length", hdrOtherLength, true, "bad HDR: scanline length other than the width"},
        {"hdr run past its scanline", hdrLongRun, true, "bad HDR: run past the end of its scanline"},
        {"hdr 0 pixels wide", hdrDeclaring("-Y 4 +X 0"), true, "empty picture (0 x 4)"},
        {"hdr width missing", hdrDeclaring("-Y 4 +X "), true, "empty picture (0 x 4)"},
        {"hdr 40000 x 10", hdrDeclaring("-Y 10 +X 40000"), true, "over 32768 pixels on a side (40000 x 10)"},
        {"hdr 20000 x 20000", hdrDeclaring("-Y 20000 +X 20000"), true, "over 1 GiB decoded (20000 x 20000)"},
        {"hdr with another layout", hdrDeclaring("+Y 4 +X 4"), true, "bad HDR: "},
        {"hdr identifier running on", hdrRunOn, true, "bad HDR: "},
        {"bmp signature only", cut(bmp, 2), true, "cut short"},
        {"bmp cut inside the pixel data", cut(bmp, bmp.size() - 10), true, "cut short"},
        {"bmp compressed as JPEG", encodeBmp(jpegInBmp), true, "unsupported BMP: "},
        {"bmp 20000 x 20000 run-length", encodeBmp(hugeRle), true, "over 1 GiB decoded (20000 x 20000)"},
        {"ppm cut inside its header", ppmOf("P6\n23 1"), true, "cut short"},
        {"ppm inside a comment at the end", ppmOf("P6\n23 17\n# 255\n"), true, "cut short"},
        {"ppm without the byte after its maxval", ppmOf("P6 23 17 255"), true, "cut short"},
        {"ppm cut inside the samples", cutFromEnd(ppm, 1), true, "cut short"},
        {"16-bit pgm missing its last byte", cutFromEnd(pnmBytes("P5 2 2 1000\n", {1, 2, 3, 4}, true), 1), true, "cut short"},
        {"ppm maxval 0", ppmOf("P6 1 1 0\n\0\0\0"), true, "bad PPM: maxval 0"},
        {"pgm maxval 70000", ppmOf("P5 1 1 70000\n\0\0"), true, "bad PGM: maxval over 65535"},
        {"ppm maxval of 40 digits", ppmOf("P6 1 1 " + std::string(40, '9') + "\n\0\0\0"), true, "bad PPM: maxval over 65535"},
        {"ppm with a letter for its width", ppmOf("P6 x 2 255\n"), true, "bad PPM: no width"},
        {"pgm with its height joined to a word", ppmOf("P5 2x 2 255\n"), true, "bad PGM: no height"},
        {"pgm with a negative maxval", ppmOf("P5 2 2 -1\n"), true, "bad PGM: no maxval"},
        {"ppm maxval followed by a comment", ppmOf("P6 1 1 255# c\n\0\0\0"), true, "bad PPM: no whitespace after maxval"},
        {"ppm 0 pixels wide", ppmOf("P6 0 4 255\n"), true, "empty picture (0 x 4)"},
        {"ppm 40000 x 10", ppmOf("P6 40000 10 255\n"), true, "over 32768 pixels on a side (40000 x 10)"},
        {"ppm wider than 32 bits", ppmOf("P6 99999999999 1 255\n"), true, "over 32768 pixels on a side (2147483647 x 1)"},
        {"pgm 30000 x 30000", ppmOf("P5 30000 30000 255\n"), true, "over 1 GiB decoded (30000 x 30000)"},
        {"plain-text ppm, not read", ppmOf("P3 1 1 255\n0 0 0\n"), false, "not a picture"},
        {"ppm magic without whitespace", ppmOf("P63 2 255\n"), false, "not a picture"},
    };
}

TEST(PictureRead, RefusesBadInputWithItsReason)
{
    for (const BadInput& bad : badInputs()) {
        SCOPED_TRACE(bad.name);
        const PictureRead read = readPictureFromMemory(bad.bytes.data(), bad.bytes.size(), {}, bad.tgaAllowed);
        const bool prefix = bad.error.size() >= 2 && bad.error.compare(bad.error.size() - 2, 2, ": ") == 0;
        if (prefix)
            EXPECT_EQ(read.error.substr(0, bad.error.size()), bad.error) << read.error;
        else
            EXPECT_EQ(read.error, bad.error);
        EXPECT_EQ(read.picture.width, 0);
        EXPECT_EQ(read.picture.height, 0);
        EXPECT_TRUE(read.picture.rgb.empty());
        EXPECT_EQ(readNotesText(read), "");
    }
}

// Every prefix of a whole TGA or HDR file, from its first byte to all but its last, is refused as
// cut short with no picture: no form of either ends early and still gives a picture.
TEST(PictureRead, EveryPrefixOfATgaOrHdrIsCutShort)
{
    const Picture picture = gradientPicture(9, 5);
    TgaForm mapped;
    mapped.mapType = 1;
    mapped.imageType = 9;
    mapped.mapLength = 3;
    mapped.mapBits = 24;
    mapped.width = 4;
    mapped.height = 2;
    mapped.bitsPerPixel = 8;
    mapped.id = "id";
    mapped.map = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    mapped.data = {0x82, 1, 0x04, 0, 1, 2, 0, 1};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t from;  // the shortest prefix the format is recognised by
    };
    const Case cases[] = {
        {"tga", encodeTga(tgaOf(picture, false, false)), 1},
        {"run-length tga", encodeTga(tgaOf(picture, true, true)), 1},
        {"mapped run-length tga with an id", tgaBytes(mapped), 1},
        {"flat hdr", encodeHdr(5, 3, hdrPixels(5, 3), false), 10},
        {"run-length hdr", encodeHdr(16, 4, hdrPixels(16, 4), true, "#?RGBE"), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(readPictureFromMemory(c.bytes.data(), c.bytes.size()).error, "");
        for (size_t keep = c.from; keep < c.bytes.size(); ++keep) {
            const PictureRead read = readPictureFromMemory(c.bytes.data(), keep);
            ASSERT_EQ(read.error, "cut short") << keep << " of " << c.bytes.size() << " bytes";
            ASSERT_TRUE(read.picture.rgb.empty()) << keep;
        }
    }
}

// libjpeg warns of stray bytes before a marker and skips them; the picture is whole, so it is
// read, with the warning as a note on the import's summary line.
TEST(PictureRead, JpegWithExtraneousBytesBeforeAMarkerReadsWholeWithANote)
{
    const Picture picture = gradientPicture(23, 17);
    const std::vector<uint8_t> clean = rgbJpeg(picture);
    const std::vector<uint8_t> stray = withExtraneousBytes(clean);
    ASSERT_EQ(stray.size(), clean.size() + 3);
    const PictureRead expected = readPictureFromMemory(clean.data(), clean.size());
    ASSERT_EQ(expected.error, "");
    for (const int32_t minWidth : {0, 4}) {
        SCOPED_TRACE(minWidth);
        ReadOptions options;
        options.minWidth = minWidth;
        const PictureRead read = readPictureFromMemory(stray.data(), stray.size(), options);
        if (minWidth == 0) {
            expectPicture(read, expected.picture, 0);
            EXPECT_EQ(readNotesText(read), "extraneous bytes before a marker");
        } else {
            EXPECT_EQ(read.error, "");
            EXPECT_EQ(readNotesText(read), "decoded at 1/4, extraneous bytes before a marker");
        }
    }
    // Still refused when it is also cut.
    EXPECT_EQ(readPictureFromMemory(stray.data(), stray.size() - 2).error, "cut short");
}

TEST(PictureRead, SizeLimitsAtTheirEdges)
{
    // The side limit itself is allowed; one more pixel is not. A BMP can hold a whole 32768 x 1.
    for (const int32_t width : {32767, 32768, 32769}) {
        SCOPED_TRACE(width);
        const std::vector<uint8_t> bytes = bmpOf(gradientPicture(width, 1));
        const PictureRead read = readPictureFromMemory(bytes.data(), bytes.size());
        EXPECT_EQ(read.error, width <= 32768 ? "" : "over 32768 pixels on a side (32769 x 1)");
        EXPECT_EQ(read.picture.width, width <= 32768 ? width : 0);
    }
    // The decoded cap: 16 x 16 RGB is 768 bytes.
    const std::vector<uint8_t> png = encodePng(pngOf(gradientPicture(16, 16), PNG_COLOR_TYPE_RGB));
    for (const int64_t cap : {767, 768, 769}) {
        SCOPED_TRACE(cap);
        ReadOptions options;
        options.maxDecodedBytes = cap;
        const PictureRead read = readPictureFromMemory(png.data(), png.size(), options);
        EXPECT_EQ(read.error, cap >= 768 ? "" : "over 767 bytes decoded (16 x 16)");
    }
}

// ---- files ----------------------------------------------------------------------------------

class PictureFiles : public ScratchFolderTest {
protected:
    std::string save(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(writeFileBytes(path, bytes));
        return path;
    }
};

TEST_F(PictureFiles, TgaIsTakenByItsExtension)
{
    const Picture picture = gradientPicture(9, 5);
    const std::vector<uint8_t> tga = encodeTga(tgaOf(picture, true, false));
    for (const char* name : {"face.tga", "FACE.TGA", "face.Tga"}) {
        SCOPED_TRACE(name);
        expectPicture(readPicture(save(name, tga)), picture, 0);
    }
    EXPECT_EQ(readPicture(save("face.bin", tga)).error, "not a picture");
    EXPECT_EQ(readPicture(save("tga", tga)).error, "not a picture");
    // A signature wins over the extension.
    const std::vector<uint8_t> png = encodePng(pngOf(picture, PNG_COLOR_TYPE_RGB));
    expectPicture(readPicture(save("really_png.tga", png)), picture, 0);
}

TEST_F(PictureFiles, FileErrors)
{
    EXPECT_EQ(readPicture((dir / "absent.png").string()).error, "missing");
    EXPECT_EQ(readPicture(dir.string()).error, "cannot open");
    EXPECT_EQ(readPicture(save("empty.png", {})).error, "not a picture");
    const Picture picture = gradientPicture(3, 2);
    expectPicture(readPicture(save("face.bmp", bmpOf(picture))), picture, 0);
    // One byte over 1 GiB is refused from its size alone (the file is sparse, nothing is read).
    const std::string large = save("large.png", encodePng(pngOf(picture, PNG_COLOR_TYPE_RGB)));
    std::filesystem::resize_file(large, (uintmax_t{1} << 30) + 1);
    EXPECT_EQ(readPicture(large).error, "file over 1 GiB");
}

// The benign JPEG warning end to end: skyface imports a cross with stray bytes before a marker,
// and its summary says so.
TEST_F(PictureFiles, SkyfaceImportsACrossJpegWithExtraneousBytes)
{
    const std::string cross = save("cross.jpg", withExtraneousBytes(rgbJpeg(gradientPicture(256, 192))));
    const Outcome outcome = runProgram(SKYFACE_PATH, "import " + quoted(cross) + " " + quoted((dir / "faces").string()), dir);
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find("extraneous bytes before a marker"), std::string::npos) << outcome.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "faces" / "skyup.bmp"));
}

// Inputs the fuzzer (or a bug report) turned up, each with the result it must give.
TEST(PictureRead, KeptInputs)
{
    struct Case {
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        // A zero-length literal span in a run-length scanline: the reader before looped for ever on it.
        {"hdr_zero_length_span.hdr", "bad HDR: empty run"},
        // A second part's channel list sized shorter than it is: the library, which reads the list
        // by its layout, went on reading the header 16 bytes early and took a name's bytes for a
        // string of 2 GB.
        {"exr_short_channel_list.exr", "bad EXR: damaged header (channels, chlist of 39 bytes)"},
        // Uncompressed, its data window widened to 524308 pixels, and cut: the library read a whole
        // row's worth from its first 320-byte chunk, past the end of the bytes it was pointed into.
        {"exr_short_uncompressed_chunk.exr", "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const PictureRead read = readPicture(std::string(PICTURE_INPUTS_DIR) + "/" + c.file);
        EXPECT_EQ(read.error, c.error);
        EXPECT_TRUE(read.picture.rgb.empty());
    }
}

// onRows: rows reported in order from the picture's own buffer, ending with the whole picture,
// or with ROWS_ABANDONED before a failed read lets the buffer go; pixels already final when
// reported. Formats that decode in one call never report.
TEST(PictureRead, ReportsFinalRowsWhileDecoding)
{
    const Picture picture = gradientPicture(29, 37);
    PngFixture interlaced = pngOf(picture, PNG_COLOR_TYPE_RGB);
    interlaced.interlaced = true;
    const std::vector<uint8_t> png = encodePng(pngOf(picture, PNG_COLOR_TYPE_RGB));
    const std::vector<uint8_t> jpeg = rgbJpeg(picture);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t reports;  // on success: how many (0: none)
        bool succeeds;
    };
    const Case cases[] = {
        {"png", png, 38, true},
        {"interlaced png", encodePng(interlaced), 2, true},
        {"jpeg", jpeg, 38, true},
        {"png cut inside the pixel data", cut(png, png.size() / 2), 0, false},
        {"jpeg cut inside the pixel data", cut(jpeg, jpeg.size() - 200), 0, false},
        {"bmp", bmpOf(picture), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> reports;
        const uint8_t* buffer = nullptr;
        std::vector<uint8_t> firstRowWhenFinal;
        ReadOptions options;
        options.onRows = [&](const Picture& partial, int32_t rowsFinal) {
            EXPECT_TRUE(buffer == nullptr || buffer == partial.rgb.data());
            buffer = partial.rgb.data();
            if (rowsFinal > 0 && firstRowWhenFinal.empty())
                firstRowWhenFinal.assign(partial.rgb.begin(), partial.rgb.begin() + partial.width * 3);
            reports.push_back(rowsFinal);
        };
        const PictureRead read = readPictureFromMemory(c.bytes.data(), c.bytes.size(), options);
        EXPECT_EQ(read.error.empty(), c.succeeds);
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end() - (c.succeeds || reports.empty() ? 0 : 1)));
        if (c.succeeds && c.reports > 0) {
            EXPECT_EQ(reports.size(), c.reports);
            EXPECT_EQ(reports.front(), 0);
            EXPECT_EQ(reports.back(), read.picture.height);
            EXPECT_EQ(buffer, read.picture.rgb.data());
            EXPECT_TRUE(std::equal(firstRowWhenFinal.begin(), firstRowWhenFinal.end(), read.picture.rgb.begin()));
        } else if (c.succeeds) {
            EXPECT_TRUE(reports.empty());
        } else {
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports.back(), ROWS_ABANDONED);
        }
    }
}

// ---- the table of formats -------------------------------------------------------------------

// What a new row must be for the lookups by name to work: extensions a dot and lower-case letters
// or digits (a name's extension is found from its last dot), none shared by two rows; each row
// read, written or both; a signature only on a row that is read; every format written read back
// (a sky box written is one the import can take).
TEST(PictureFormats, EveryRowIsWellFormed)
{
    std::set<std::string> seen;
    for (const PictureFormat& format : pictureFormats()) {
        SCOPED_TRACE(format.name);
        EXPECT_FALSE(std::string(format.name).empty());
        EXPECT_TRUE(format.read != nullptr || format.write != nullptr);
        EXPECT_TRUE(format.hasSignature == nullptr || format.read != nullptr);
        EXPECT_TRUE(format.write == nullptr || format.read != nullptr);
        ASSERT_NE(format.extensions[0], nullptr);
        for (const char* extension : format.extensions) {
            if (extension == nullptr)
                continue;
            const std::string text = extension;
            EXPECT_TRUE(text.size() >= 2 && text[0] == '.' &&
                        std::all_of(text.begin() + 1, text.end(), [](char c) { return std::islower(c) || std::isdigit(c); }))
                << text;
            EXPECT_TRUE(seen.insert(text).second) << text << " in two rows";
        }
    }
}

const char* nameOf(const PictureFormat* format)
{
    return format == nullptr ? "none" : format->name;
}

TEST(PictureFormats, NamesGiveTheFormatWrittenAndRead)
{
    struct Case {
        const char* path;
        const char* written;
        const char* read;
    };
    const Case cases[] = {
        {"sky.png", "PNG", "PNG"},          {"SKY.PNG", "PNG", "PNG"},        {".JPG", "JPEG", "JPEG"},
        {"x.jpeg", "JPEG", "JPEG"},         {"faces/x.JpEg", "JPEG", "JPEG"}, {"x.tga", "TGA", "TGA"},
        {"x.webp", "WebP", "WebP"},         {"x.WEBP", "WebP", "WebP"},       {"x.bmp", "BMP", "BMP"},
        {"x.ppm", "PPM", "PPM"},            {"x.hdr", "none", "Radiance HDR"}, {"x.EXR", "none", "OpenEXR"},
        {"x.pgm", "none", "PGM"},           {"X.PGM", "none", "PGM"},
        {"x.gif", "none", "none"},          {"noext", "none", "none"},        {"png", "none", "none"},
        {"x.png.bak", "none", "none"},      {"x.jpg/", "none", "none"},       {"", "none", "none"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(nameOf(formatWritten(c.path)), c.written) << c.path;
        EXPECT_STREQ(nameOf(formatRead(c.path)), c.read) << c.path;
    }
}

TEST(PictureFormats, ListsUsersReadComeFromTheTable)
{
    EXPECT_EQ(writtenFormatsText(), "PNG (.png), JPEG (.jpg, .jpeg), TGA (.tga), BMP (.bmp), WebP (.webp) or PPM (.ppm)");
    EXPECT_EQ(readFormatsText(),
              "PNG (.png), JPEG (.jpg, .jpeg), TGA (.tga), BMP (.bmp), Radiance HDR (.hdr), OpenEXR (.exr), WebP (.webp), "
              "PPM (.ppm) or PGM (.pgm)");
    // README cannot be made from the table, so its list of the folder import's extensions is held
    // to it here.
    std::ifstream file(README_PATH);
    std::stringstream text;
    text << file.rdbuf();
    std::string readme;  // its lines joined, each run of whitespace one space
    for (std::string word; text >> word;)
        readme += word + " ";
    const std::string opening = "**A folder of six face files** (";
    const size_t start = readme.find(opening);
    ASSERT_NE(start, std::string::npos) << README_PATH;
    const size_t end = readme.find(", any case)", start);
    ASSERT_NE(end, std::string::npos);
    std::vector<std::string> listed;
    std::istringstream words(readme.substr(start + opening.size(), end - start - opening.size()));
    for (std::string word; words >> word;)
        if (word != "or")
            listed.push_back(word.back() == ',' ? word.substr(0, word.size() - 1) : word);
    std::vector<std::string> read;
    for (const PictureFormat& format : pictureFormats())
        for (const char* extension : format.extensions)
            if (format.read != nullptr && extension != nullptr)
                read.push_back(extension);
    EXPECT_EQ(listed, read);
}

TEST(PictureFormats, WriteRefusals)
{
    const Picture small = makePicture(4, 2, 0);
    const Picture wide = makePicture(16384, 1, 0);
    EXPECT_EQ(writeRefusal(small, "sky.gif"), "not a format written: " + writtenFormatsText());
    EXPECT_EQ(writeRefusal(small, "sky.hdr"), "not a format written: " + writtenFormatsText());
    EXPECT_EQ(writeRefusal(small, "sky.WebP"), "");
    EXPECT_EQ(writeRefusal(wide, "sky.webp"), "over 16383 pixels on a side for WebP (16384 x 1)");
    EXPECT_EQ(writeRefusal(wide, "sky.png"), "");
}

// Every written format through writePicture and back through readPicture: lossless ones exactly,
// lossy ones within a mean error measured on a photograph-like sky (JPEG at 90: 1.20, where 4:2:0
// would be over 2; lossy WebP at 90: 1.97).
TEST_F(PictureFiles, EveryWrittenFormatReadsBack)
{
    struct Case {
        const char* name;
        WriteSettings settings;
        double allowedMeanError;  // 0: exact
    };
    const Case cases[] = {
        {"sky.png", {}, 0},     {"sky.jpg", {}, 1.5},  {"sky.jpeg", {90}, 1.5}, {"sky.tga", {}, 0},
        {"sky.bmp", {}, 0},     {"sky.webp", {}, 0},   {"lossy.webp", {90}, 2.5}, {"sky.ppm", {}, 0},
        {"SKY.PNG", {50}, 0},  // a quality means nothing to a lossless format
    };
    const Picture picture = photographicPanorama(512);
    std::set<const PictureFormat*> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        ASSERT_TRUE(writePicture(picture, path, c.settings));
        expectPicture(readPicture(path), picture, c.allowedMeanError);
        covered.insert(formatWritten(path));
    }
    for (const PictureFormat& format : pictureFormats())
        EXPECT_TRUE(format.write == nullptr || covered.count(&format) == 1) << format.name << " has no case";
    EXPECT_FALSE(writePicture(picture, (dir / "sky.gif").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "sky.gif"));
}

}  // namespace
