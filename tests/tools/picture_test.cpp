// The picture room's buffers: made filled throughout whatever their size (small ones, and large
// ones mapped at once in large pages), and reserving room never disturbing what a buffer holds;
// and the files written from them: BMP and TGA byte for byte, row padding included; JPEG's chroma
// subsampling and default quality; sides a format cannot hold refused; the system's reason for a
// failed write left in errno.
#include "picture/picture.h"
#include "picture/writers.h"
#include "support/process.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(Picture, MadeFilledThroughoutAtEverySize)
{
    struct Case {
        int32_t width;
        int32_t height;
        uint32_t fill;
    };
    // Below and past the size mapped at once (64 KiB), and across several 2 MiB pages.
    const Case cases[] = {
        {1, 1, 0x000000}, {1, 1, 0x123456},       {147, 148, 0x000000}, {148, 148, 0xFEDCBA},
        {1024, 1024, 0x000000}, {4096, 2048, 0x000000}, {2047, 1023, 0x7F3A10},
    };
    for (const Case& c : cases) {
        const Picture picture = makePicture(c.width, c.height, c.fill);
        ASSERT_EQ(picture.rgb.size(), static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * 3);
        const uint8_t channels[3] = {static_cast<uint8_t>(c.fill >> 16), static_cast<uint8_t>(c.fill >> 8),
                                     static_cast<uint8_t>(c.fill)};
        size_t wrong = 0;
        for (size_t i = 0; i < picture.rgb.size(); ++i)
            if (picture.rgb[i] != channels[i % 3])
                ++wrong;
        EXPECT_EQ(wrong, 0u) << sizeText(c.width, c.height) << " filled with " << std::hex << c.fill;
    }
}

TEST(Picture, ReservingForFillingKeepsWhatTheBufferHolds)
{
    // Held bytes, then room asked for: less than held (small, and large enough to be mapped), a
    // little more, and many MiB more.
    for (const size_t asked : {size_t{100}, size_t{150000}, size_t{300000}, size_t{5} << 20, size_t{40} << 20}) {
        std::vector<uint8_t> bytes(200000);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
        const std::vector<uint8_t> before = bytes;
        reserveForFilling(bytes, asked);
        EXPECT_GE(bytes.capacity(), std::max(asked, before.size())) << asked;
        EXPECT_TRUE(bytes == before) << asked;
        bytes.resize(std::max(asked, before.size()));
        EXPECT_TRUE(std::equal(before.begin(), before.end(), bytes.begin())) << asked;
        EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(before.size()), bytes.end(),
                                [](uint8_t byte) { return byte == 0; }))
            << asked;
    }
}

// Every pixel a colour of its own, so a pixel out of place or a channel swapped shows.
Picture numbered(int32_t width, int32_t height)
{
    Picture picture = makePicture(width, height, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            setPictureAt(picture, x, y, static_cast<uint32_t>(x * 0x010307 + y * 0x1F0B05 + 0x102030) & 0xFFFFFF);
    return picture;
}

void putLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// The 24-bit BMP, written out the plain way: headers, then rows bottom first in blue, green,
// red, each padded with zeros to four bytes.
std::string expectedBmp(const Picture& picture)
{
    const uint32_t rowBytes = (static_cast<uint32_t>(picture.width) * 3 + 3) / 4 * 4;
    const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(picture.height);
    std::string out = "BM";
    for (const uint32_t field : {54 + dataBytes, 0u, 54u, 40u, static_cast<uint32_t>(picture.width),
                                 static_cast<uint32_t>(picture.height)})
        putLe(out, field, 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    for (const uint32_t field : {0u, dataBytes, 2835u, 2835u, 0u, 0u})
        putLe(out, field, 4);
    for (int32_t y = picture.height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < picture.width; ++x)
            putLe(out, pictureAt(picture, x, y), 3);  // little-endian 0xRRGGBB is blue, green, red
        out.append(rowBytes - static_cast<uint32_t>(picture.width) * 3, '\0');
    }
    return out;
}

// The 24-bit TGA: an 18-byte header, then rows top first in blue, green, red, unpadded.
std::string expectedTga(const Picture& picture)
{
    std::string out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    putLe(out, static_cast<uint32_t>(picture.width), 2);
    putLe(out, static_cast<uint32_t>(picture.height), 2);
    out += static_cast<char>(24);
    out += static_cast<char>(0x20);
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            putLe(out, pictureAt(picture, x, y), 3);
    return out;
}

using PictureFiles = ScratchFolderTest;

TEST_F(PictureFiles, BmpAndTgaAreWrittenByteForByte)
{
    // Every row padding (widths 1 to 4), a single row, and a face large enough to be mapped at once.
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {2, 3}, {3, 2}, {4, 5}, {5, 1}, {7, 6}, {512, 512}, {513, 130}};
    for (const auto& [width, height] : sizes) {
        const Picture picture = numbered(width, height);
        const std::string bmp = (dir / "face.bmp").string();
        const std::string tga = (dir / "face.tga").string();
        ASSERT_TRUE(writeBmp24(picture, bmp));
        ASSERT_TRUE(writeTga24(picture, tga));
        EXPECT_TRUE(readText(bmp) == expectedBmp(picture)) << "BMP " << sizeText(width, height);
        EXPECT_TRUE(readText(tga) == expectedTga(picture)) << "TGA " << sizeText(width, height);
    }
}

// The luma component's sampling factors in a baseline JPEG's frame header (FF C0: length, precision,
// height, width, component count, then id, factors, table for each): 0x11 is 4:4:4, 0x22 4:2:0.
int lumaSampling(const std::string& jpeg)
{
    for (size_t i = 0; i + 11 < jpeg.size(); ++i)
        if (static_cast<uint8_t>(jpeg[i]) == 0xFF && static_cast<uint8_t>(jpeg[i + 1]) == 0xC0)
            return static_cast<uint8_t>(jpeg[i + 11]);
    return -1;
}

TEST_F(PictureFiles, JpegKeepsFullChromaFromQuality90)
{
    const Picture picture = numbered(37, 21);
    struct Case {
        int32_t quality;
        int sampling;
    };
    const Case cases[] = {{0, 0x11}, {1, 0x22}, {50, 0x22}, {89, 0x22}, {90, 0x11}, {91, 0x11}, {100, 0x11}};
    for (const Case& c : cases) {
        const std::string path = (dir / ("q" + std::to_string(c.quality) + ".jpg")).string();
        ASSERT_TRUE(writeJpeg(picture, path, {c.quality})) << c.quality;
        EXPECT_EQ(lumaSampling(readText(path)), c.sampling) << "quality " << c.quality;
    }
    // No quality given is quality 90.
    EXPECT_TRUE(readText((dir / "q0.jpg").string()) == readText((dir / "q90.jpg").string()));
    EXPECT_FALSE(readText((dir / "q89.jpg").string()) == readText((dir / "q90.jpg").string()));
}

using Writer = bool (*)(const Picture&, const std::string&, const WriteSettings&);

TEST_F(PictureFiles, SidesAFormatCannotHoldAreRefusedLeavingNoFile)
{
    struct Case {
        const char* format;
        Writer writer;
        int32_t width, height;
        bool written;
    };
    const Case cases[] = {
        {"webp", writeWebp, 16382, 1, true},  {"webp", writeWebp, 16383, 1, true}, {"webp", writeWebp, 16384, 1, false},
        {"webp", writeWebp, 1, 16384, false}, {"jpeg", writeJpeg, 65500, 1, true}, {"jpeg", writeJpeg, 1, 65501, false},
        {"tga", writeTga24, 65535, 1, true},  {"tga", writeTga24, 65536, 1, false},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / (std::to_string(c.width) + "x" + std::to_string(c.height) + "." + c.format)).string();
        EXPECT_EQ(c.writer(makePicture(c.width, c.height, 0x4080C0), path, {}), c.written) << path;
        EXPECT_EQ(std::filesystem::exists(path), c.written) << path;
    }
}

// The import reads errno after a failed write for the line it prints, so each writer must leave
// the system's reason there.
TEST_F(PictureFiles, FailedWritesLeaveTheSystemsReasonInErrno)
{
    struct Case {
        const char* name;
        Writer writer;
        bool onFullDevice;  // libpng removes a file it failed to write: it must never be given /dev/full
    };
    const Case cases[] = {{"png", writePng, false}, {"jpeg", writeJpeg, true}, {"webp", writeWebp, true},
                          {"ppm", writePpm, true},  {"bmp", writeBmp24, true}, {"tga", writeTga24, true}};
    const Picture picture = numbered(64, 64);
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_FALSE(c.writer(picture, (dir / "absent" / "face").string(), {})) << c.name;
        EXPECT_EQ(errno, ENOENT) << c.name;
        if (!c.onFullDevice || !std::filesystem::exists("/dev/full"))
            continue;
        errno = 0;
        EXPECT_FALSE(c.writer(picture, "/dev/full", {})) << c.name;
        EXPECT_EQ(errno, ENOSPC) << c.name;
    }
}

}  // namespace
