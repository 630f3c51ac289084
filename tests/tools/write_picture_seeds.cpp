// Writes small pictures of every format the picture reader takes into a folder: the picture
// fuzzer's first corpus. Each file starts with the fuzzer's control byte (the JPEG minimum width
// / 4), then the picture. Files named after the folder are copied in with a control byte too.
// Usage: write_picture_seeds FOLDER [FILE...]
#include "picture/picture.h"

#include "support/bmp_writer.h"
#include "support/exr_webp_writers.h"
#include "support/picture_writers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Fills a smooth gradient: red is x * 8, green y * 8, blue fixed at 0x40. For the largest size
// used here, 32 x 24, red peaks at 248 and green at 184, so no channel overflows a byte.
Picture seedPicture(int32_t width, int32_t height)
{
    Picture picture = makePicture(width, height, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            setPictureAt(picture, x, y, static_cast<uint32_t>(x * 8) << 16 | static_cast<uint32_t>(y * 8) << 8 | 0x40);
    return picture;
}

// Channel c of each sample copies picture channel c % 3. Alpha therefore repeats red, and grey
// with alpha takes red then green. Sixteen-bit samples are scaled by 257 so that 255 becomes
// 65535. Depths below 8 keep the top bits, so red 152 at depth 2 becomes 152 >> 6 = 2.
PngFixture pngSeed(const Picture& picture, int colourType, int bitDepth, bool interlaced)
{
    PngFixture fixture;
    fixture.width = picture.width;
    fixture.height = picture.height;
    fixture.colourType = colourType;
    fixture.bitDepth = bitDepth;
    fixture.interlaced = interlaced;
    const int channels = picturewriters::pngChannels(colourType);
    for (size_t i = 0; i < static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height); ++i)
        for (int c = 0; c < channels; ++c)
            fixture.samples.push_back(static_cast<uint16_t>(picture.rgb[i * 3 + static_cast<size_t>(c % 3)] *
                                                            (bitDepth == 16 ? 257 : 1) >> (bitDepth < 8 ? 8 - bitDepth : 0)));
    // For a palette, each sample is masked to 0..7 so it indexes one of the eight entries. At
    // depth 4, red 152 >> 4 = 9 becomes index 1. The two alpha values apply only to the first two
    // entries.
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        fixture.palette = {0x000000, 0x808080, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xABCDEF};
        fixture.paletteAlpha = {0, 64};
        for (uint16_t& sample : fixture.samples)
            sample &= 7;
    }
    return fixture;
}

// A TGA of every form the reader takes beyond what TgaFixture writes: header fields, then the
// image id, the colour map and the pixel data, filled with a pattern of the given bytes.
std::vector<uint8_t> tgaSeed(uint8_t mapType, uint8_t imageType, uint8_t mapBits, uint8_t bitsPerPixel, uint8_t descriptor,
                             bool withId)
{
    constexpr int32_t WIDTH = 12;
    constexpr int32_t HEIGHT = 6;
    constexpr int32_t MAP_LENGTH = 16;
    const std::string id = withId ? "seed" : "";
    // These are the 18 header bytes of TGA: id length, map type, image type, a two-byte first map
    // index, a two-byte map length, entry bits, two two-byte origins, then little-endian width and
    // height, bits per pixel and the descriptor.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(id.size()), mapType, imageType, 0, 0,
                                  static_cast<uint8_t>(mapType == 1 ? MAP_LENGTH : 0), 0, mapBits, 0, 0, 0, 0,
                                  WIDTH, 0, HEIGHT, 0, bitsPerPixel, descriptor};
    for (const char c : id)
        bytes.push_back(static_cast<uint8_t>(c));
    // The colour map holds 16 entries, each rounded up to whole bytes. Fifteen-bit entries take 2
    // bytes each, 32 in all, and 24-bit entries take 48.
    for (int32_t i = 0; mapType == 1 && i < MAP_LENGTH * ((mapBits + 7) / 8); ++i)
        bytes.push_back(static_cast<uint8_t>(i * 37));
    const int32_t pixelBytes = (bitsPerPixel + 7) / 8;
    // A mapped pixel's first byte is an index below 16 and any further byte is zero, so a 16-bit
    // index still stays inside the map. Unmapped bytes vary with both pixel and byte position.
    const auto pixel = [&](int32_t i) {
        for (int32_t b = 0; b < pixelBytes; ++b)
            bytes.push_back(static_cast<uint8_t>(mapType == 1 ? (b == 0 ? i % MAP_LENGTH : 0) : i * 11 + b * 50));
    };
    // Types 1, 2 and 3 are stored raw. Types 9, 10 and 11 are run-length coded, which the loop
    // below writes.
    if (imageType < 8) {
        for (int32_t i = 0; i < WIDTH * HEIGHT; ++i)
            pixel(i);
        return bytes;
    }
    // Alternating repeated and literal packets of 5, the last crossing into the next row.
    for (int32_t done = 0, packet = 0; done < WIDTH * HEIGHT; ++packet) {
        // The 72 pixels make 14 packets of 5 and a last one of 2. The packet over pixels 10 to 14
        // crosses the first row end at 12. A repeated packet carries one pixel and its header is
        // 0x80 | (count - 1).
        const int32_t count = std::min(5, WIDTH * HEIGHT - done);
        const bool repeated = packet % 2 == 0;
        bytes.push_back(static_cast<uint8_t>((repeated ? 0x80 : 0) | (count - 1)));
        for (int32_t i = 0; i < (repeated ? 1 : count); ++i)
            pixel(done + i);
        done += count;
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    // Exits with 2 when no folder is given, apart from the 1 returned for failed writes.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [FILE...]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    // A failure to make the folder is not reported here. It shows up as failed writes in save.
    std::filesystem::create_directories(folder, error);
    int32_t failures = 0;
    // Each file is the control byte followed by the encoded picture. An empty encoding counts as a
    // failure, as does a failed write.
    const auto save = [&](const std::string& name, const std::vector<uint8_t>& picture, uint8_t control) {
        std::vector<uint8_t> bytes{control};
        bytes.insert(bytes.end(), picture.begin(), picture.end());
        if (picture.empty() || !writeFileBytes((folder / name).string(), bytes)) {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            ++failures;
        }
    };

    const Picture picture = seedPicture(20, 12);
    save("rgb8.png", encodePng(pngSeed(picture, PNG_COLOR_TYPE_RGB, 8, false)), 0);
    save("rgba16_interlaced.png", encodePng(pngSeed(picture, PNG_COLOR_TYPE_RGB_ALPHA, 16, true)), 0);
    save("grey2.png", encodePng(pngSeed(picture, PNG_COLOR_TYPE_GRAY, 2, false)), 0);
    save("grey_alpha8.png", encodePng(pngSeed(picture, PNG_COLOR_TYPE_GRAY_ALPHA, 8, true)), 0);
    save("palette4.png", encodePng(pngSeed(picture, PNG_COLOR_TYPE_PALETTE, 4, false)), 0);

    const Picture jpegPicture = seedPicture(32, 24);
    const std::vector<uint8_t> jpeg = encodeJpeg(jpegPicture.rgb, 32, 24, JCS_RGB, JpegSampling::HALF_BOTH, 80);
    for (const uint8_t control : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{4}})  // minimum width 0, 4, 8, 16: full size, 1/8, 1/4, 1/2
        save("rgb420_" + std::to_string(control) + ".jpg", jpeg, control);
    // The progressive JPEG uses control 1, so it is also read scaled.
    save("progressive.jpg", encodeJpeg(jpegPicture.rgb, 32, 24, JCS_RGB, JpegSampling::FULL, 80, true), 1);
    // Stray bytes before the first quantisation table: a warning libjpeg reads past.
    std::vector<uint8_t> stray = jpeg;
    // Starts at 2 to step past the start-of-image marker. Only the first quantisation-table marker
    // gets the three bytes; if none is found, the file is saved unchanged.
    for (size_t i = 2; i + 1 < stray.size(); ++i)
        if (stray[i] == 0xFF && stray[i + 1] == 0xDB) {
            stray.insert(stray.begin() + static_cast<std::ptrdiff_t>(i), {0x00, 0x7F, 0xFE});
            break;
        }
    save("extraneous_bytes.jpg", stray, 0);
    // The grey ramp wraps every 256 bytes, three times over 768 samples.
    std::vector<uint8_t> grey(32 * 24);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<uint8_t>(i);
    save("grey.jpg", encodeJpeg(grey, 32, 24, JCS_GRAYSCALE, JpegSampling::GREY, 80), 2);
    std::vector<uint8_t> cmyk(32 * 24 * 4);
    for (size_t i = 0; i < cmyk.size(); ++i)
        cmyk[i] = static_cast<uint8_t>(i * 7);
    save("cmyk.jpg", encodeJpeg(cmyk, 32, 24, JCS_CMYK, JpegSampling::HALF_WIDE, 80), 0);

    TgaFixture tga;
    tga.width = 20;
    tga.height = 12;
    // Packs each pixel as 0xRRGGBB from the same gradient that the PNG seeds use.
    for (size_t i = 0; i < picture.rgb.size(); i += 3)
        tga.pixels.push_back(static_cast<uint32_t>(picture.rgb[i]) << 16 | static_cast<uint32_t>(picture.rgb[i + 1]) << 8 |
                             picture.rgb[i + 2]);
    save("rgb.tga", encodeTga(tga), 0);
    // Run-length coding and top-down order are changed together, so the second file covers both
    // paths.
    tga.runLength = true;
    tga.topDown = true;
    save("rgb_runs.tga", encodeTga(tga), 0);

    struct TgaSeed {
        const char* name;
        uint8_t mapType, imageType, mapBits, bitsPerPixel, descriptor;
        bool withId;
    };
    // In the descriptor, bit 5 (0x20) marks a top-left origin and the low nibble gives attribute
    // bits. So 0x28 is top-down with 8 alpha bits.
    const TgaSeed tgaSeeds[] = {
        {"grey8.tga", 0, 3, 0, 8, 0x00, false},
        {"grey_alpha16_runs.tga", 0, 11, 0, 16, 0x28, true},
        {"rgb555_runs.tga", 0, 10, 0, 15, 0x00, false},
        {"rgb16.tga", 0, 2, 0, 16, 0x20, true},
        {"bgra32_runs.tga", 0, 10, 0, 32, 0x28, true},
        {"mapped8_24.tga", 1, 1, 24, 8, 0x00, true},
        {"mapped8_32_runs.tga", 1, 9, 32, 8, 0x20, false},
        {"mapped16_15_runs.tga", 1, 9, 15, 16, 0x00, false},
        {"mapped8_grey8.tga", 1, 1, 8, 8, 0x20, false},
    };
    for (const TgaSeed& seed : tgaSeeds)
        save(seed.name, tgaSeed(seed.mapType, seed.imageType, seed.mapBits, seed.bitsPerPixel, seed.descriptor, seed.withId), 0);

    std::vector<Rgbe> radiance;
    for (uint32_t i = 0; i < 12 * 10; ++i)
        radiance.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i / 3 * 3), 200, static_cast<uint8_t>(120 + i % 16)});
    save("flat.hdr", encodeHdr(4, 3, radiance, false), 0);
    // Only this file passes its own header string to the encoder, so the reader sees a second form
    // of the first line.
    save("runs.hdr", encodeHdr(12, 10, radiance, true, "#?RGBE"), 0);
    // Flat at a width that could be run-length: the first scanline does not start 2 2.
    save("flat_wide.hdr", encodeHdr(12, 10, radiance, false), 0);

    // EXR of each storage, channel form, sample type and a few compressions, the lossy ones
    // included; tiles of 8 leave partial tiles at the right and bottom. Then luminance and
    // chroma, a second part, smaller levels and a data window off the display window.
    struct ExrSeed {
        const char* name;
        const char* channels;
        bool half, tiled;
        Imf::Compression compression;
        bool luminanceChroma = false;
        bool multipart = false;
        Imf::LevelMode levels = Imf::ONE_LEVEL;
        int32_t left = 0, top = 0;
    };
    const ExrSeed exrSeeds[] = {
        {"rgb_half_zip.exr", "RGB", true, false, Imf::ZIP_COMPRESSION},
        {"rgba_float_plain.exr", "RGBA", false, false, Imf::NO_COMPRESSION},
        {"y_half_rle.exr", "Y", true, false, Imf::RLE_COMPRESSION},
        {"rgb_half_tiled_zip.exr", "RGB", true, true, Imf::ZIP_COMPRESSION},
        {"rgba_float_tiled_piz.exr", "RGBA", false, true, Imf::PIZ_COMPRESSION},
        {"rgb_half_dwab.exr", "RGB", true, false, Imf::DWAB_COMPRESSION},
        {"rgba_half_tiled_dwaa.exr", "RGBA", true, true, Imf::DWAA_COMPRESSION},
        {"rgb_half_b44a.exr", "RGB", true, false, Imf::B44A_COMPRESSION},
        {"rgb_half_pxr24.exr", "RGB", true, false, Imf::PXR24_COMPRESSION},
        {"luminance_chroma_piz.exr", "RGBA", true, false, Imf::PIZ_COMPRESSION, true},
        {"two_parts_dwab.exr", "RGB", true, false, Imf::DWAB_COMPRESSION, false, true},
        {"mipmapped_zips.exr", "RGB", true, true, Imf::ZIPS_COMPRESSION, false, false, Imf::MIPMAP_LEVELS},
        {"data_window_off.exr", "RGB", true, false, Imf::ZIP_COMPRESSION, false, false, Imf::ONE_LEVEL, -4, 6},
    };
    for (const ExrSeed& seed : exrSeeds) {
        // Twenty by twelve pixels in tiles of 8 give columns of 8, 8 and 4 and rows of 8 and 4.
        // The partial tiles come from that split.
        ExrFixture exr{20, 12, seed.channels, seed.half, seed.tiled, 8, seed.compression, {}};
        exr.luminanceChroma = seed.luminanceChroma;
        exr.multipart = seed.multipart;
        exr.levels = seed.levels;
        exr.left = seed.left;
        exr.top = seed.top;
        // Channel c takes picture channel c % 3, so Y takes red and A repeats red. Dividing by 64
        // spreads values up to about 3.98, past 1.
        for (size_t i = 0; i < picture.rgb.size() / 3; ++i)
            for (size_t c = 0; c < exr.channels.size(); ++c)
                exr.values.push_back(static_cast<float>(picture.rgb[i * 3 + c % 3]) / 64.0f);
        save(seed.name, encodeExr(exr), 0);
    }
    std::vector<uint8_t> rgba;
    // The alpha byte is the byte offset i cut to 8 bits, so it wraps as i passes 255.
    for (size_t i = 0; i < picture.rgb.size(); i += 3)
        rgba.insert(rgba.end(), {picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2], static_cast<uint8_t>(i)});
    save("lossy.webp", encodeWebp(picture.rgb, 20, 12, false, false), 0);
    save("lossless.webp", encodeWebp(picture.rgb, 20, 12, false, true), 0);
    save("lossy_alpha.webp", encodeWebp(rgba, 20, 12, true, false), 0);
    save("lossless_alpha.webp", encodeWebp(rgba, 20, 12, true, true), 0);

    // The BMP is built pixel by pixel through a callback that reads the same gradient.
    save("rgb24.bmp", encodeBmp(picture24(20, 12, [&](int32_t x, int32_t y) { return pictureAt(picture, x, y); })), 0);

    // PPM and PGM: one and two bytes a sample, grey and colour, a comment among the fields.
    const auto pnm = [&](const std::string& header, size_t channels, uint32_t maxval) {
        std::vector<uint8_t> bytes(header.begin(), header.end());
        for (size_t i = 0; i < picture.rgb.size(); i += 3 / channels) {
            const uint32_t sample = picture.rgb[i] * maxval / 255;
            if (maxval > 255)
                bytes.push_back(static_cast<uint8_t>(sample >> 8));
            bytes.push_back(static_cast<uint8_t>(sample));
        }
        return bytes;
    };
    save("rgb.ppm", pnm("P6\n# seed\n20 12\n255\n", 3, 255), 0);
    save("rgb16.ppm", pnm("P6 20 12 65535\n", 3, 65535), 0);
    // A tab, a comment after the height and a CRLF exercise the reader's handling of whitespace
    // and comments between fields.
    save("grey.pgm", pnm("P5\n20\t12 # seed\r\n100\n", 1, 100), 0);
    save("grey16.pgm", pnm("P5 20 12 1000\n", 1, 1000), 0);

    for (int i = 2; i < argc; ++i) {
        // An unreadable file gives no bytes, which save then counts as a failure.
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        save("kept_" + std::filesystem::path(argv[i]).filename().string(), bytes, 0);
    }
    // Exits with 1 if any file failed, even though the others were written.
    return failures == 0 ? 0 : 1;
}
