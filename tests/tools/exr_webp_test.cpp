// OpenEXR and WebP through the picture reader and through skyface import, on files written here
// by the formats' own libraries: EXR of every channel form tone-mapped exactly as Radiance HDR
// with the same radiances, in every compression, windows and parts; WebP decoded exactly when
// lossless; and cut, damaged and oversized files refused with one reason and no picture.
#include "decoders/face_load.h"
#include "decoders/picture_read.h"
#include "sky/cube.h"

#include "support/exr_webp_writers.h"
#include "support/picture_writers.h"
#include "support/process.h"
#include "support/scratch_folder.h"

#include <Iex.h>
#include <ImfInputFile.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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

// A sky over dark ground, as the panoramas EXR brings hold: bluer and brighter upwards, soft
// bands of cloud, a small sun far brighter than the rest, and a sharp horizon.
float skyRadiance(int32_t x, int32_t y, size_t channel)
{
    const double u = x / 64.0;
    const double v = y / 96.0;
    const double tint = channel == 2 ? 1.2 : channel == 1 ? 0.9 : 0.6;
    if (v > 0.7)
        return static_cast<float>((0.04 + 0.03 * std::sin(u * 40) * std::sin(v * 30)) * (1.6 - tint));
    const double clouds = 0.15 * std::sin(u * 5 + v * 2) * std::cos(v * 6 - u);
    const double sunDistance = (u - 0.4) * (u - 0.4) + (v - 0.5) * (v - 0.5);
    return static_cast<float>(tint * (0.3 + 1.2 * std::exp(-v)) + clouds + 40.0 * std::exp(-sunDistance * 300));
}

// The sky in the fixture's channels (Y the green radiance, alpha a ramp), at the data window's
// pixels, which are file coordinates.
ExrFixture exrOfSky(ExrFixture fixture)
{
    fixture.values.clear();
    for (int32_t y = fixture.top; y < fixture.top + fixture.height; ++y)
        for (int32_t x = fixture.left; x < fixture.left + fixture.width; ++x)
            for (const char channel : fixture.channels)
                fixture.values.push_back(channel == 'A'   ? 0.25f * static_cast<float>(x & 3)
                                         : channel == 'Y' ? skyRadiance(x, y, 1)
                                                          : skyRadiance(x, y, std::string("RGB").find(channel)));
    return fixture;
}

// What the reader must make of an RGB, RGBA or Y fixture: its display window, holding the
// stored radiances tone-mapped where the data window covers it and black elsewhere.
Picture expectedPicture(const ExrFixture& fixture)
{
    const int32_t width = fixture.displayWidth > 0 ? fixture.displayWidth : fixture.width;
    const int32_t height = fixture.displayHeight > 0 ? fixture.displayHeight : fixture.height;
    Picture picture = makePicture(width, height, 0);
    const size_t channelCount = fixture.channels.size();
    for (int32_t py = 0; py < height; ++py)
        for (int32_t px = 0; px < width; ++px) {
            const int32_t x = fixture.displayLeft + px - fixture.left;
            const int32_t y = fixture.displayTop + py - fixture.top;
            if (x < 0 || y < 0 || x >= fixture.width || y >= fixture.height)
                continue;
            uint32_t rgb = 0;
            for (size_t c = 0; c < 3; ++c) {
                const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(fixture.width) + static_cast<size_t>(x)) *
                                      channelCount + (channelCount == 1 ? 0 : c);
                const float stored = fixture.half ? static_cast<float>(half(fixture.values[at])) : fixture.values[at];
                rgb = rgb << 8 | toneMapped(stored, 0);
            }
            setPictureAt(picture, px, py, rgb);
        }
    return picture;
}

struct Difference {
    double mean = 0;
    int most = 0;
};

Difference differenceOf(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.empty())
        return {256, 256};
    Difference difference;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const int level = std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
        difference.mean += level;
        difference.most = std::max(difference.most, level);
    }
    difference.mean /= static_cast<double>(a.rgb.size());
    return difference;
}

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
    {"Y float tiles", "Y", false, true, Imf::DWAB_COMPRESSION, "tone-mapped"},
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
        EXPECT_EQ(readNotesText(exr), form.note);
        EXPECT_NE(exr.notes & NOTE_TONE_MAPPED, 0u);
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

// Every compression of the format, in scanlines and in tiles: the lossless ones give exactly the
// radiances written, the lossy ones come within their loss.
TEST(ExrRead, EveryCompressionGivesThePictureWrittenOrCloseToIt)
{
    struct CompressionCase {
        const char* title;
        Imf::Compression compression;
        double meanError;  // both 0: exact
        int mostError;
    };
    // The lossy bounds sit a little above what this sky measured, in levels of 255: B44 and B44A
    // 0.082 on average and 1 at most, DWAA and DWAB 0.181 and 2, the same in scanlines and tiles.
    const CompressionCase cases[] = {
        {"none", Imf::NO_COMPRESSION, 0, 0},
        {"run-length", Imf::RLE_COMPRESSION, 0, 0},
        {"zip, one line", Imf::ZIPS_COMPRESSION, 0, 0},
        {"zip, 16 lines", Imf::ZIP_COMPRESSION, 0, 0},
        {"piz", Imf::PIZ_COMPRESSION, 0, 0},
        {"pxr24 (lossless on half)", Imf::PXR24_COMPRESSION, 0, 0},
        {"b44", Imf::B44_COMPRESSION, 0.1, 2},
        {"b44a", Imf::B44A_COMPRESSION, 0.1, 2},
        {"dwaa", Imf::DWAA_COMPRESSION, 0.22, 3},
        {"dwab", Imf::DWAB_COMPRESSION, 0.22, 3},
    };
    for (const bool tiled : {false, true})
        for (const CompressionCase& c : cases) {
            SCOPED_TRACE(std::string(c.title) + (tiled ? ", tiles" : ", scanlines"));
            // 300 rows: two of DWAB's 256-line chunks, the second partial; 62 columns: partial tiles.
            ExrFixture fixture = exrOfSky({.width = 62, .height = 300, .tiled = tiled, .compression = c.compression});
            const PictureRead read = readBytes(encodeExr(fixture));
            ASSERT_EQ(read.error, "");
            EXPECT_EQ(readNotesText(read), "tone-mapped");
            const Difference difference = differenceOf(read.picture, expectedPicture(fixture));
            EXPECT_LE(difference.mean, c.meanError);
            EXPECT_LE(difference.most, c.mostError);
        }
}

// Chroma is stored at half resolution each way, so colour blurs over two pixels: at the horizon
// this sky measured 0.33 levels of 255 on average and 15 at most.
constexpr double LUMINANCE_CHROMA_MEAN_ERROR = 0.4;
constexpr int LUMINANCE_CHROMA_MOST_ERROR = 17;

TEST(ExrRead, LuminanceAndChromaBecomeRgb)
{
    for (const std::string channels : {"RGB", "RGBA"}) {
        SCOPED_TRACE(channels);
        const ExrFixture rgb = exrOfSky({.width = 62, .height = 96, .channels = channels});
        ExrFixture luminanceChroma = rgb;
        luminanceChroma.luminanceChroma = true;
        const PictureRead read = readBytes(encodeExr(luminanceChroma));
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(readNotesText(read), channels == "RGB" ? "tone-mapped" : "tone-mapped, alpha dropped");
        const Difference difference = differenceOf(read.picture, expectedPicture(rgb));
        EXPECT_LE(difference.mean, LUMINANCE_CHROMA_MEAN_ERROR);
        EXPECT_LE(difference.most, LUMINANCE_CHROMA_MOST_ERROR);
    }
}

// A file of several parts gives its first; tiles of several levels their full-size level.
TEST(ExrRead, AMultipartFileGivesItsFirstAndTilesTheirFullSizeLevel)
{
    struct StorageCase {
        const char* title;
        bool tiled;
        bool multipart;
        Imf::LevelMode levels;
    };
    // The second part and the smaller levels are black: reading them, or mixing them in, shows.
    const StorageCase cases[] = {
        {"two parts of scanlines", false, true, Imf::ONE_LEVEL},
        {"two parts of tiles", true, true, Imf::ONE_LEVEL},
        {"mipmapped tiles", true, false, Imf::MIPMAP_LEVELS},
        {"ripmapped tiles", true, false, Imf::RIPMAP_LEVELS},
        {"two parts of ripmapped tiles", true, true, Imf::RIPMAP_LEVELS},
    };
    for (const StorageCase& c : cases) {
        SCOPED_TRACE(c.title);
        const ExrFixture fixture =
            exrOfSky({.width = 40, .height = 36, .tiled = c.tiled, .tileSide = 8, .multipart = c.multipart, .levels = c.levels});
        const PictureRead read = readBytes(encodeExr(fixture));
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(mostDifference(read.picture, expectedPicture(fixture)), 0);
    }
}

// The picture is the display window: black where the data window leaves it, and the data outside
// it dropped, whichever side the data window lies.
TEST(ExrRead, TheDisplayWindowIsThePicture)
{
    struct WindowCase {
        const char* title;
        int32_t left, top, width, height;  // the data window
        int32_t displayLeft, displayTop;   // the display window's corner; 40 x 30
    };
    const WindowCase windows[] = {
        {"the same", 0, 0, 40, 30, 0, 0},
        {"data inside", 6, 4, 20, 12, 0, 0},
        {"data around", -6, -4, 52, 44, 0, 0},
        {"data over the bottom right", 30, 22, 24, 20, 0, 0},
        {"data over the top left", -14, -10, 24, 20, 0, 0},
        {"display away from the origin", 100, -30, 36, 26, 96, -26},
        {"data beside", 40, 0, 10, 30, 0, 0},
        {"data below", 0, 30, 40, 8, 0, 0},
    };
    struct FormCase {
        const char* title;
        std::string channels;
        bool tiled;
        bool luminanceChroma;
    };
    const FormCase forms[] = {
        {"RGB scanlines", "RGB", false, false},
        {"RGB tiles", "RGB", true, false},
        {"Y scanlines", "Y", false, false},
        {"luminance and chroma", "RGB", false, true},
    };
    for (const FormCase& form : forms)
        for (const WindowCase& window : windows) {
            SCOPED_TRACE(std::string(form.title) + ", " + window.title);
            const ExrFixture fixture = exrOfSky({.width = window.width,
                                                 .height = window.height,
                                                 .channels = form.channels,
                                                 .tiled = form.tiled,
                                                 .tileSide = 8,
                                                 .left = window.left,
                                                 .top = window.top,
                                                 .displayLeft = window.displayLeft,
                                                 .displayTop = window.displayTop,
                                                 .displayWidth = 40,
                                                 .displayHeight = 30,
                                                 .luminanceChroma = form.luminanceChroma});
            const PictureRead read = readBytes(encodeExr(fixture));
            ASSERT_EQ(read.error, "");
            EXPECT_EQ(read.fileWidth, 40);
            EXPECT_EQ(read.fileHeight, 30);
            ExrFixture asRgb = fixture;
            asRgb.luminanceChroma = false;
            const Picture expected = expectedPicture(asRgb);
            if (!form.luminanceChroma) {
                EXPECT_EQ(mostDifference(read.picture, expected), 0);
                continue;
            }
            // Black stays exactly black; the data within the loss measured above.
            ASSERT_EQ(read.picture.width, 40);
            for (int32_t y = 0; y < 30; ++y)
                for (int32_t x = 0; x < 40; ++x)
                    if (pictureAt(expected, x, y) == 0) {
                        ASSERT_EQ(pictureAt(read.picture, x, y), 0u) << x << ", " << y;
                    }
            EXPECT_LE(differenceOf(read.picture, expected).most, LUMINANCE_CHROMA_MOST_ERROR);
        }
}

// A small file of each storage, cut anywhere: an error and no picture, "cut short" wherever the
// cut falls after the signature.
TEST(ExrRead, EveryPrefixIsRefusedWithNoPicture)
{
    struct PrefixCase {
        const char* title;
        ExrFixture fixture;
    };
    const PrefixCase cases[] = {
        {"scanlines", exrOfRadiances(20, 18, "RGBA", true, false)},
        {"tiles", exrOfRadiances(20, 18, "RGBA", true, true)},
        {"DWAB", exrOfSky({.width = 20, .height = 18, .compression = Imf::DWAB_COMPRESSION})},
        {"luminance and chroma", exrOfSky({.width = 20, .height = 18, .luminanceChroma = true})},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.title);
        const std::vector<uint8_t> whole = encodeExr(c.fixture);
        ASSERT_EQ(readBytes(whole).error, "");
        for (size_t keep = 0; keep < whole.size(); ++keep) {
            const PictureRead read = readBytes(cut(whole, keep));
            ASSERT_TRUE(read.picture.rgb.empty()) << keep;
            EXPECT_EQ(read.picture.width, 0) << keep;
            EXPECT_EQ(read.error, keep < 4 ? "not a picture" : "cut short") << keep << " of " << whole.size();
        }
    }
}

// Where an attribute's value starts: after its name, its type's name and its 32-bit size.
size_t attributeValue(const std::vector<uint8_t>& bytes, const std::string& name, const std::string& type)
{
    const std::string key = name + '\0' + type + '\0';
    const auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
    EXPECT_NE(at, bytes.end()) << name;
    return at == bytes.end() ? 0 : static_cast<size_t>(at - bytes.begin()) + key.size() + 4;
}

void writeInt32s(std::vector<uint8_t>& bytes, size_t at, const std::vector<int32_t>& values)
{
    for (const int32_t value : values) {
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
        at += 4;
    }
}

// A channel's entry in the channel list: its name, then its pixel type (0 integers, 1 half,
// 2 float), linear flag, three reserved bytes and its x and y sampling.
size_t channelEntry(const std::vector<uint8_t>& bytes, char name)
{
    const size_t list = attributeValue(bytes, "channels", "chlist");
    size_t at = list;
    while (at < bytes.size() && bytes[at] != 0 && !(bytes[at] == name && bytes[at + 1] == 0))
        at += std::strlen(reinterpret_cast<const char*>(bytes.data() + at)) + 1 + 16;
    return at + 2;
}

TEST(ExrRead, RefusesWhatItCannotShowWithItsReason)
{
    struct RefusalCase {
        const char* title;
        std::string channels;
        void (*damage)(std::vector<uint8_t>& bytes);
        const char* error;
    };
    const RefusalCase cases[] = {
        {"depth only", "Z", nullptr, "bad EXR: no R, G and B channels (nor Y)"},
        {"no blue", "RG", nullptr, "bad EXR: no R, G and B channels (nor Y)"},
        {"integers", "RGB", [](std::vector<uint8_t>& bytes) { writeInt32s(bytes, channelEntry(bytes, 'G'), {0}); },
         "bad EXR: channel G holds integers, not radiance"},
        {"subsampled", "Y", [](std::vector<uint8_t>& bytes) { writeInt32s(bytes, channelEntry(bytes, 'Y') + 8, {2, 2}); },
         "bad EXR: channel Y is subsampled"},
        {"deep", "RGB", [](std::vector<uint8_t>& bytes) { bytes[5] |= 0x08; }, "bad EXR: deep data"},
        // The channel list renamed, so the header lacks one: the file is whole, its header is not.
        {"no channel list", "RGB", [](std::vector<uint8_t>& bytes) { bytes[attributeValue(bytes, "channels", "chlist") - 20] = 'X'; },
         "bad EXR: damaged header (no channels)"},
        // The library reads a box as 16 bytes whatever its size says, and would go on from there.
        {"short data window", "RGB", [](std::vector<uint8_t>& bytes) { writeInt32s(bytes, attributeValue(bytes, "dataWindow", "box2i") - 4, {12}); },
         "bad EXR: damaged header (dataWindow, box2i of 12 bytes)"},
        // In the library's words.
        {"unknown compression", "RGB", [](std::vector<uint8_t>& bytes) { bytes[attributeValue(bytes, "compression", "compression")] = 42; },
         "bad EXR: Unknown compression type in image header."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.title);
        ExrFixture fixture{8, 4, c.channels, true, false, 16, Imf::NO_COMPRESSION,
                           std::vector<float>(8 * 4 * c.channels.size(), 0.5f)};
        std::vector<uint8_t> bytes = encodeExr(fixture);
        if (c.damage != nullptr)
            c.damage(bytes);
        const PictureRead read = readBytes(bytes);
        EXPECT_EQ(read.error, c.error);
        EXPECT_TRUE(read.picture.rgb.empty());
    }
}

// The library reading the file itself, for its own words on what is wrong: empty if it reads.
std::string libraryFailure(const std::vector<uint8_t>& bytes)
{
    class Input : public Imf::IStream {
    public:
        explicit Input(const std::vector<uint8_t>& file) : Imf::IStream("memory"), bytes(file) {}
        bool read(char c[], int n) override
        {
            if (at + static_cast<size_t>(n) > bytes.size())
                throw Iex::InputExc("Unexpected end of file.");
            std::memcpy(c, bytes.data() + at, static_cast<size_t>(n));
            at += static_cast<size_t>(n);
            return at < bytes.size();
        }
        uint64_t tellg() override { return at; }
        void seekg(uint64_t position) override { at = static_cast<size_t>(position); }

    private:
        const std::vector<uint8_t>& bytes;
        size_t at = 0;
    };
    try {
        Input input(bytes);
        Imf::InputFile file(input);
        const Imath::Box2i window = file.header().dataWindow();
        const size_t width = static_cast<size_t>(window.max.x - window.min.x + 1);
        std::vector<float> red(width * static_cast<size_t>(window.max.y - window.min.y + 1));
        Imf::FrameBuffer frame;
        frame.insert("R", Imf::Slice::Make(Imf::FLOAT, red.data(), window));
        file.setFrameBuffer(frame);
        file.readPixels(window.min.y, window.max.y);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// A whole file whose compressed pixels are overwritten in the middle chunk is refused in the
// library's words, not as cut short.
TEST(ExrRead, ADamagedChunkIsRefusedInTheLibrarysWords)
{
    for (const Imf::Compression compression : {Imf::RLE_COMPRESSION, Imf::ZIP_COMPRESSION, Imf::PXR24_COMPRESSION,
                                               Imf::B44_COMPRESSION, Imf::DWAA_COMPRESSION, Imf::DWAB_COMPRESSION}) {
        SCOPED_TRACE(compression);
        std::vector<uint8_t> bytes = encodeExr(exrOfSky({.width = 40, .height = 300, .compression = compression}));
        // The offset table follows the header, which ends in an empty name; the first chunk
        // follows the table. Each chunk: its first line, its size, its data.
        size_t table = attributeValue(bytes, "screenWindowWidth", "float") + 4 + 1;
        uint64_t firstChunk = 0;
        std::memcpy(&firstChunk, bytes.data() + table, 8);
        uint64_t chunk = 0;
        std::memcpy(&chunk, bytes.data() + table + (firstChunk - table) / 16 * 8, 8);
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + chunk + 4, 4);
        ASSERT_LE(chunk + 8 + size, bytes.size());
        for (uint32_t i = 0; i < size; ++i)
            bytes[chunk + 8 + i] = static_cast<uint8_t>(i * 13);

        const std::string library = libraryFailure(bytes);
        ASSERT_NE(library, "");
        const PictureRead read = readBytes(bytes);
        ASSERT_EQ(read.error.rfind("bad EXR: ", 0), 0u) << read.error;
        const std::string reason = read.error.substr(9);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(library.substr(library.size() - std::min(library.size(), reason.size())), reason) << library;
        EXPECT_TRUE(read.picture.rgb.empty());
    }
}

TEST(ExrRead, SizeLimitsRefuseFromTheHeaderBeforeDecoding)
{
    const std::vector<uint8_t> small = encodeExr(exrOfRadiances(16, 16, "RGB", true, false));
    const std::vector<uint8_t> tiled = encodeExr(exrOfRadiances(16, 16, "RGB", true, true));
    struct LimitCase {
        const std::vector<uint8_t>& file;
        std::vector<int32_t> display, data, tiles;  // corners (or the tile's sides); empty: as written
        int64_t maxDecodedBytes;
        std::string error;
    };
    const LimitCase cases[] = {
        {small, {0, 0, 39999, 15}, {0, 0, 39999, 15}, {}, MAX_DECODED_BYTES, "over 32768 pixels on a side (40000 x 16)"},
        {small, {0, 0, 32767, 32767}, {0, 0, 32767, 32767}, {}, MAX_DECODED_BYTES, "over 1 GiB decoded (32768 x 32768)"},
        // The picture alone would fit; with a band of floats and the library's buffers it does not.
        {small, {}, {}, {}, 16 * 16 * 3 + 1000, "over 1768 bytes decoded (16 x 16)"},
        // The data window counts too: the library decodes its whole width.
        {small, {}, {0, 0, 99999999, 15}, {}, MAX_DECODED_BYTES, "over 1 GiB decoded (16 x 16)"},
        // As do the tiles: the library's buffers hold one whole.
        {tiled, {}, {}, {30000, 30000}, MAX_DECODED_BYTES, "over 1 GiB decoded (16 x 16)"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<uint8_t> bytes = c.file;
        if (!c.display.empty())
            writeInt32s(bytes, attributeValue(bytes, "displayWindow", "box2i"), c.display);
        if (!c.data.empty())
            writeInt32s(bytes, attributeValue(bytes, "dataWindow", "box2i"), c.data);
        if (!c.tiles.empty())
            writeInt32s(bytes, attributeValue(bytes, "tiles", "tiledesc"), c.tiles);
        ReadOptions options;
        options.maxDecodedBytes = c.maxDecodedBytes;
        const PictureRead read = readBytes(bytes, options);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.fileWidth, c.display.empty() ? 16 : c.display[2] + 1);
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
        EXPECT_EQ(readNotesText(read), c.note);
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

// DWAB, the compression panoramas usually come in: the faces come within its loss of those from
// the same sky uncompressed (measured 0.15 levels of 255 on average on the worst face, 2 at most).
TEST_F(ExrWebpImport, ADwabPanoramaImportsWithinItsLoss)
{
    ExrFixture fixture = exrOfSky({.width = 256, .height = 128, .compression = Imf::NO_COMPRESSION});
    ASSERT_TRUE(writeFileBytes((dir / "plain.exr").string(), encodeExr(fixture)));
    fixture.compression = Imf::DWAB_COMPRESSION;
    ASSERT_TRUE(writeFileBytes((dir / "dwab.exr").string(), encodeExr(fixture)));
    const std::array<Picture, FACE_COUNT> plain = imported(dir / "plain.exr", "from_plain");
    const std::array<Picture, FACE_COUNT> dwab = imported(dir / "dwab.exr", "from_dwab");
    EXPECT_NE(summary.find("tone-mapped"), std::string::npos) << summary;
    for (int face = 0; face < FACE_COUNT; ++face) {
        SCOPED_TRACE(SKY_FACES[face].name);
        const Difference difference = differenceOf(dwab[static_cast<size_t>(face)], plain[static_cast<size_t>(face)]);
        EXPECT_LE(difference.mean, 0.2);
        EXPECT_LE(difference.most, 3);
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
