// OpenEXR and WebP through the picture reader and through skyface import, on files written here
// by the formats' own libraries: EXR of every channel form tone-mapped exactly as Radiance HDR
// with the same radiances, WebP decoded exactly when lossless, and cut, damaged and oversized
// files refused with one reason and no picture.
#include "decoders/face_load.h"
#include "decoders/picture_read.h"
#include "sky/cube.h"

#include "support/exr_webp_writers.h"
#include "support/picture_writers.h"
#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Radiances that RGBE, half and float all hold exactly: a mantissa of 8 bits under an exponent
// shared by the pixel's three channels, 2^-10 to 2^-4 a step, so they span dark to bright.
Rgbe rgbeAt(int32_t x, int32_t y)
{
    return {static_cast<uint8_t>(x * 37 + y), static_cast<uint8_t>(y * 11 + 3), static_cast<uint8_t>((x ^ y) * 5),
            static_cast<uint8_t>(126 + (x + y) % 7)};
}

float radianceOf(const Rgbe& rgbe, size_t channel)
{
    return static_cast<float>(std::ldexp(rgbe[channel], rgbe[3] - 136));
}

// The same radiances as an HDR file and as EXR values in the fixture's channels (alpha a ramp).
std::vector<uint8_t> hdrOfRadiances(int32_t width, int32_t height)
{
    std::vector<Rgbe> pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back(rgbeAt(x, y));
    return encodeHdr(width, height, pixels, width >= 8);
}

ExrFixture exrOfRadiances(int32_t width, int32_t height, const std::string& channels, bool half, bool tiled)
{
    ExrFixture fixture{width, height, channels, half, tiled, 16, Imf::ZIP_COMPRESSION, {}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (const char channel : channels) {
                const Rgbe rgbe = rgbeAt(x, y);
                const size_t rgb = std::string("RGB").find(channel);
                fixture.values.push_back(channel == 'A' ? 0.25f * static_cast<float>(x % 4)
                                         : channel == 'Y' ? radianceOf(rgbe, 1)
                                                          : radianceOf(rgbe, rgb));
            }
    return fixture;
}

PictureRead readBytes(const std::vector<uint8_t>& bytes, const ReadOptions& options = {})
{
    return readPictureFromMemory(bytes.data(), bytes.size(), options, false);
}

Picture gradient(int32_t width, int32_t height)
{
    Picture picture = makePicture(width, height, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            setPictureAt(picture, x, y,
                         static_cast<uint32_t>(x * 255 / (width - 1)) << 16 | static_cast<uint32_t>(y * 255 / (height - 1)) << 8 |
                             static_cast<uint32_t>((x + y) * 255 / (width + height - 2)));
    return picture;
}

int mostDifference(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height)
        return 256;
    int most = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        most = std::max(most, std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i])));
    return most;
}

std::vector<uint8_t> cut(const std::vector<uint8_t>& bytes, size_t keep)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(keep, bytes.size())));
}

// --- EXR --------------------------------------------------------------------------------------

struct ExrForm {
    const char* title;
    std::string channels;
    bool half;
    bool tiled;
    Imf::Compression compression;
    const char* note;
};

const ExrForm EXR_FORMS[] = {
    {"RGB half scanlines", "RGB", true, false, Imf::ZIP_COMPRESSION, "tone-mapped"},
    {"RGBA float scanlines", "RGBA", false, false, Imf::ZIP_COMPRESSION, "tone-mapped, alpha dropped"},
    {"RGB half tiles", "RGB", true, true, Imf::ZIP_COMPRESSION, "tone-mapped"},
    {"RGBA float tiles", "RGBA", false, true, Imf::PIZ_COMPRESSION, "tone-mapped, alpha dropped"},
    {"RGB half uncompressed", "RGB", true, false, Imf::NO_COMPRESSION, "tone-mapped"},
    {"RGB float run-length", "RGB", false, false, Imf::RLE_COMPRESSION, "tone-mapped"},
    {"Y half scanlines", "Y", true, false, Imf::ZIP_COMPRESSION, "tone-mapped"},
};

TEST(ExrRead, EveryFormToneMapsItsRadiancesExactlyAsHdrDoes)
{
    // 37 x 21: edge tiles and the last block of scanlines are partial.
    const PictureRead hdr = readBytes(hdrOfRadiances(37, 21));
    ASSERT_EQ(hdr.error, "");
    for (const ExrForm& form : EXR_FORMS) {
        SCOPED_TRACE(form.title);
        ExrFixture fixture = exrOfRadiances(37, 21, form.channels, form.half, form.tiled);
        fixture.compression = form.compression;
        const PictureRead exr = readBytes(encodeExr(fixture));
        ASSERT_EQ(exr.error, "");
        EXPECT_EQ(exr.note, form.note);
        EXPECT_EQ(exr.fileWidth, 37);
        EXPECT_EQ(exr.fileHeight, 21);
        if (form.channels == "Y") {
            // Grey: every channel is the green radiance.
            for (int32_t y = 0; y < 21; ++y)
                for (int32_t x = 0; x < 37; ++x)
                    ASSERT_EQ(pictureAt(exr.picture, x, y), (pictureAt(hdr.picture, x, y) >> 8 & 0xFF) * 0x010101u)
                        << x << ", " << y;
        } else {
            EXPECT_EQ(mostDifference(exr.picture, hdr.picture), 0);
        }
    }
}

TEST(ExrRead, ExposureScalesRadianceAsForHdr)
{
    ReadOptions options;
    for (const double exposure : {-2.5, 1.0, 3.0}) {
        options.exposure = exposure;
        const PictureRead exr = readBytes(encodeExr(exrOfRadiances(20, 10, "RGB", true, false)), options);
        const PictureRead hdr = readBytes(hdrOfRadiances(20, 10), options);
        ASSERT_EQ(exr.error, "");
        EXPECT_EQ(mostDifference(exr.picture, hdr.picture), 0) << exposure;
    }
}

// A small file of each storage, cut anywhere: an error and no picture, "cut short" wherever the
// cut falls after the signature.
TEST(ExrRead, EveryPrefixIsRefusedWithNoPicture)
{
    for (const bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiled" : "scanlines");
        const std::vector<uint8_t> whole = encodeExr(exrOfRadiances(20, 18, "RGBA", true, tiled));
        ASSERT_EQ(readBytes(whole).error, "");
        for (size_t keep = 0; keep < whole.size(); ++keep) {
            const PictureRead read = readBytes(cut(whole, keep));
            ASSERT_TRUE(read.picture.rgb.empty()) << keep;
            EXPECT_EQ(read.picture.width, 0) << keep;
            EXPECT_EQ(read.error, keep < 4 ? "not a picture" : "cut short") << keep << " of " << whole.size();
        }
    }
}

TEST(ExrRead, RefusesWhatItCannotShowWithItsReason)
{
    struct RefusalCase {
        const char* title;
        std::string channels;
        const char* error;
    };
    for (const RefusalCase& c : {RefusalCase{"depth only", "Z", "bad EXR: no R, G and B channels (nor Y)"},
                                 RefusalCase{"no blue", "RG", "bad EXR: no R, G and B channels (nor Y)"}}) {
        SCOPED_TRACE(c.title);
        ExrFixture fixture{8, 4, c.channels, true, false, 16, Imf::NO_COMPRESSION,
                           std::vector<float>(8 * 4 * c.channels.size(), 0.5f)};
        const PictureRead read = readBytes(encodeExr(fixture));
        EXPECT_EQ(read.error, c.error);
        EXPECT_TRUE(read.picture.rgb.empty());
    }
    // The channel list renamed, so the header lacks one: the file is whole, its header is not.
    std::vector<uint8_t> badHeader = encodeExr(exrOfRadiances(8, 4, "RGB", true, false));
    const std::string channels = "channels";
    const auto at = std::search(badHeader.begin(), badHeader.end(), channels.begin(), channels.end());
    ASSERT_NE(at, badHeader.end());
    at[0] = 'X';
    EXPECT_EQ(readBytes(badHeader).error, "bad EXR: damaged header (no channels)");
    // Compressed pixel data overwritten: the file is whole, its pixels do not decode, and the
    // library says why.
    std::vector<uint8_t> damaged = encodeExr(exrOfRadiances(40, 40, "RGB", true, false));
    for (size_t i = damaged.size() - 200; i < damaged.size() - 100; ++i)
        damaged[i] = static_cast<uint8_t>(i * 13);
    const PictureRead read = readBytes(damaged);
    EXPECT_EQ(read.error, "bad EXR: Data decompression (zlib) failed.");
    EXPECT_TRUE(read.picture.rgb.empty());
}

// The display and data windows of a small file rewritten in place: (0, 0) to (width - 1,
// height - 1).
std::vector<uint8_t> withWindows(std::vector<uint8_t> bytes, int32_t width, int32_t height)
{
    for (const std::string window : {"displayWindow", "dataWindow"}) {
        const std::string name = window + '\0' + "box2i" + '\0';
        const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
        EXPECT_NE(at, bytes.end());
        if (at == bytes.end())
            return bytes;
        uint8_t* box = &*at + name.size() + 4;  // past the attribute's size
        const int32_t corners[4] = {0, 0, width - 1, height - 1};
        for (size_t i = 0; i < 16; ++i)
            box[i] = static_cast<uint8_t>(static_cast<uint32_t>(corners[i / 4]) >> (8 * (i % 4)));
    }
    return bytes;
}

TEST(ExrRead, SizeLimitsRefuseFromTheHeaderBeforeDecoding)
{
    const std::vector<uint8_t> small = encodeExr(exrOfRadiances(16, 16, "RGB", true, false));
    struct LimitCase {
        int32_t width, height;
        int64_t maxDecodedBytes;
        std::string error;
    };
    const LimitCase cases[] = {
        {40000, 16, MAX_DECODED_BYTES, "over 32768 pixels on a side (40000 x 16)"},
        {32768, 32768, MAX_DECODED_BYTES, "over 1 GiB decoded (32768 x 32768)"},
        // The picture alone would fit; with a band of floats and the library's buffers it does not.
        {16, 16, 16 * 16 * 3 + 1000, "over 1768 bytes decoded (16 x 16)"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.error);
        ReadOptions options;
        options.maxDecodedBytes = c.maxDecodedBytes;
        const PictureRead read = readBytes(withWindows(small, c.width, c.height), options);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.fileWidth, c.width);
        EXPECT_TRUE(read.picture.rgb.empty());
    }
}

// --- WebP -------------------------------------------------------------------------------------

TEST(WebpRead, LosslessIsExactAndLossyClose)
{
    const Picture picture = gradient(45, 30);
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < picture.rgb.size(); i += 3)
        // Never 0: libwebp may change the colour of a pixel it is told is invisible.
        rgba.insert(rgba.end(), {picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2], static_cast<uint8_t>(1 + i % 250)});
    struct WebpCase {
        const char* title;
        std::vector<uint8_t> bytes;
        int mostError;  // 0: exact
        const char* note;
    };
    const WebpCase cases[] = {
        {"lossless RGB", encodeWebp(picture.rgb, 45, 30, false, true), 0, ""},
        {"lossless RGBA", encodeWebp(rgba, 45, 30, true, true), 0, "alpha dropped"},
        {"lossy RGB", encodeWebp(picture.rgb, 45, 30, false, false, 95), 16, ""},
        {"lossy RGBA", encodeWebp(rgba, 45, 30, true, false, 95), 16, "alpha dropped"},
    };
    for (const WebpCase& c : cases) {
        SCOPED_TRACE(c.title);
        const PictureRead read = readBytes(c.bytes);
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(read.note, c.note);
        EXPECT_LE(mostDifference(read.picture, picture), c.mostError);
    }
}

TEST(WebpRead, EveryPrefixIsRefusedWithNoPicture)
{
    const Picture picture = gradient(24, 16);
    for (const bool lossless : {true, false}) {
        SCOPED_TRACE(lossless ? "lossless" : "lossy");
        const std::vector<uint8_t> whole = encodeWebp(picture, lossless);
        ASSERT_EQ(readBytes(whole).error, "");
        for (size_t keep = 0; keep < whole.size(); ++keep) {
            const PictureRead read = readBytes(cut(whole, keep));
            ASSERT_TRUE(read.picture.rgb.empty()) << keep;
            EXPECT_EQ(read.error, keep < 12 ? "not a picture" : "cut short") << keep << " of " << whole.size();
        }
    }
}

TEST(WebpRead, DamagedAndOversizedAreRefused)
{
    // A lossless header (after "RIFF", its size, "WEBPVP8L", the chunk's size and 0x2F) holds
    // width - 1 and height - 1 in 14 bits each.
    std::vector<uint8_t> huge = encodeWebp(gradient(16, 16), true);
    const uint32_t sides = (16383u) | (16383u << 14) | (static_cast<uint32_t>(huge[24]) & 0xF0u) << 24;
    for (size_t i = 0; i < 4; ++i)
        huge[21 + i] = static_cast<uint8_t>(sides >> (8 * i));
    const PictureRead tooLarge = readBytes(huge);
    EXPECT_EQ(tooLarge.error, "over 1 GiB decoded (16384 x 16384)");
    EXPECT_EQ(tooLarge.fileWidth, 16384);
    EXPECT_TRUE(tooLarge.picture.rgb.empty());

    std::vector<uint8_t> damaged = encodeWebp(gradient(40, 40), true);
    for (size_t i = 30; i < damaged.size(); ++i)
        damaged[i] = static_cast<uint8_t>(~damaged[i]);
    const PictureRead read = readBytes(damaged);
    EXPECT_EQ(read.error, "bad WebP: damaged");
    EXPECT_TRUE(read.picture.rgb.empty());
}

// --- through skyface --------------------------------------------------------------------------

class ExrWebpImport : public ScratchFolderTest {
protected:
    Outcome run(const std::string& arguments) const { return runProgram(SKYFACE_PATH, arguments, dir); }

    std::array<Picture, FACE_COUNT> imported(const fs::path& source, const std::string& name)
    {
        const fs::path out = dir / name;
        const Outcome result = run("import " + quoted(source) + " " + quoted(out));
        EXPECT_EQ(result.status, 0) << result.err;
        summary = result.out;
        std::array<Picture, FACE_COUNT> faces;
        for (int face = 0; face < FACE_COUNT; ++face)
            faces[static_cast<size_t>(face)] = loadFace((out / SKY_FACES[face].fileName).string()).picture;
        return faces;
    }

    std::string summary;
};

TEST_F(ExrWebpImport, AnExrPanoramaGivesTheFacesTheSameRadiancesGiveAsHdr)
{
    ASSERT_TRUE(writeFileBytes((dir / "pano.hdr").string(), hdrOfRadiances(256, 128)));
    const std::array<Picture, FACE_COUNT> fromHdr = imported(dir / "pano.hdr", "from_hdr");
    struct PanoramaCase {
        const char* file;
        std::string channels;
        bool half, tiled;
    };
    for (const PanoramaCase& c : {PanoramaCase{"rgb_half.exr", "RGB", true, false},
                                  PanoramaCase{"rgba_float.exr", "RGBA", false, false},
                                  PanoramaCase{"tiled.EXR", "RGB", true, true}}) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(writeFileBytes((dir / c.file).string(), encodeExr(exrOfRadiances(256, 128, c.channels, c.half, c.tiled))));
        const std::array<Picture, FACE_COUNT> faces = imported(dir / c.file, std::string("from_") + c.file);
        for (int face = 0; face < FACE_COUNT; ++face)
            EXPECT_EQ(mostDifference(faces[static_cast<size_t>(face)], fromHdr[static_cast<size_t>(face)]), 0)
                << SKY_FACES[face].name;
        EXPECT_NE(summary.find("tone-mapped"), std::string::npos) << summary;
    }
}

TEST_F(ExrWebpImport, ALosslessWebpCrossGivesTheFacesBackExactly)
{
    const fs::path sky = dir / "sky";
    ASSERT_EQ(run("generate " + quoted(sky)).status, 0);
    ASSERT_EQ(run("cross --no-labels " + quoted(sky) + " " + quoted(dir / "cross.png")).status, 0);
    const PictureRead cross = readPicture((dir / "cross.png").string());
    ASSERT_EQ(cross.error, "");
    ASSERT_TRUE(writeFileBytes((dir / "cross.webp").string(), encodeWebp(cross.picture, true)));
    const std::array<Picture, FACE_COUNT> faces = imported(dir / "cross.webp", "out");
    for (int face = 0; face < FACE_COUNT; ++face) {
        const Picture original = loadFace((sky / SKY_FACES[face].fileName).string()).picture;
        EXPECT_EQ(mostDifference(faces[static_cast<size_t>(face)], original), 0) << SKY_FACES[face].name;
    }
}

TEST_F(ExrWebpImport, FoldersOfExrOrWebpFacesAreTakenInAnyCase)
{
    const fs::path sky = dir / "sky";
    ASSERT_EQ(run("generate " + quoted(sky)).status, 0);
    for (const char* extension : {".webp", ".WebP", ".exr", ".EXR"}) {
        SCOPED_TRACE(extension);
        const fs::path source = dir / (std::string("faces") + extension);
        fs::create_directories(source);
        const bool exr = std::string(extension).find_first_of("eE") == 1;
        for (int face = 0; face < FACE_COUNT; ++face) {
            const Picture picture = loadFace((sky / SKY_FACES[face].fileName).string()).picture;
            // EXR: a uniform radiance, tone-mapped to one known level per face; at the face size, as
            // smaller faces are enlarged together and take their neighbours' levels at their edges.
            const std::vector<uint8_t> bytes =
                exr ? encodeExr(ExrFixture{FACE_SIZE, FACE_SIZE, "RGB", true, false, 16, Imf::ZIP_COMPRESSION,
                                           std::vector<float>(size_t{FACE_SIZE} * FACE_SIZE * 3, 0.125f * static_cast<float>(face + 1))})
                    : encodeWebp(picture, true);
            ASSERT_TRUE(writeFileBytes((source / (std::string("sky_") + SKY_FACES[face].name + extension)).string(), bytes));
        }
        const std::array<Picture, FACE_COUNT> faces = imported(source, std::string("out") + extension);
        for (int face = 0; face < FACE_COUNT; ++face) {
            const uint8_t level = toneMapped(0.125f * static_cast<float>(face + 1), 0);
            const Picture expected = exr ? makePicture(FACE_SIZE, FACE_SIZE, level * 0x010101u)
                                         : loadFace((sky / SKY_FACES[face].fileName).string()).picture;
            EXPECT_EQ(mostDifference(faces[static_cast<size_t>(face)], expected), 0) << SKY_FACES[face].name;
        }
    }
}

TEST_F(ExrWebpImport, ACutFileIsRefusedInOneLine)
{
    const std::vector<uint8_t> exr = encodeExr(exrOfRadiances(256, 128, "RGB", true, false));
    const std::vector<uint8_t> webp = encodeWebp(gradient(256, 128), false);
    struct CutCase {
        const char* file;
        std::vector<uint8_t> bytes;
    };
    const CutCase cases[] = {
        {"header.exr", cut(exr, 40)},
        {"offsets.exr", cut(exr, 400)},
        {"pixels.exr", cut(exr, exr.size() - 1)},
        {"header.webp", cut(webp, 20)},
        {"pixels.webp", cut(webp, webp.size() / 2)},
        {"end.webp", cut(webp, webp.size() - 1)},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(writeFileBytes((dir / c.file).string(), c.bytes));
        const Outcome result = run("import " + quoted(dir / c.file) + " " + quoted(dir / "out"));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find("cut short"), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

}  // namespace
