// The picture room's buffers: made filled throughout whatever their size (small ones, and large
// ones mapped at once in large pages), and reserving room never disturbing what a buffer holds.
#include "picture/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

}  // namespace
