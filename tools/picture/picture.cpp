/*
 * Makes, reads, sets, crops and block-averages RGB pictures held as three bytes a pixel, top row
 * first. unfilledPicture sizes the buffer without zeroing it, and makePicture builds on it and
 * then writes every byte. pictureAt and setPictureAt pack and unpack 0xRRGGBB at the offset
 * pixelIndex gives. downscaled and cropped each start from a black makePicture and overwrite it.
 */
#include "picture/picture.h"

#include <algorithm>
#include <cstddef>

namespace {

size_t pixelIndex(const Picture& picture, int32_t x, int32_t y)
{
    // Widened to size_t before multiplying so large pictures cannot overflow int32_t; width 4,
    // pixel (1, 2) gives (2 * 4 + 1) * 3 = 27.
    return (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3;
}

}  // namespace

Picture unfilledPicture(int32_t width, int32_t height)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    reserveForFilling(picture.rgb, size);
    // Within the reserved capacity, so the buffer just mapped is the one kept.
    picture.rgb.resize(size);
    return picture;
}

Picture makePicture(int32_t width, int32_t height, uint32_t fillRgb)
{
    Picture picture = unfilledPicture(width, height);
    // The loop below is skipped when fillRgb is zero, so this fill alone blackens the picture.
    if (fillRgb == 0)
        std::fill(picture.rgb.begin(), picture.rgb.end(), uint8_t{0});
    for (size_t i = 0; fillRgb != 0 && i < picture.rgb.size(); i += 3) {
        picture.rgb[i] = static_cast<uint8_t>(fillRgb >> 16);
        picture.rgb[i + 1] = static_cast<uint8_t>(fillRgb >> 8);
        picture.rgb[i + 2] = static_cast<uint8_t>(fillRgb);
    }
    return picture;
}

uint32_t pictureAt(const Picture& picture, int32_t x, int32_t y)
{
    const uint8_t* at = picture.rgb.data() + pixelIndex(picture, x, y);
    // 0x33, 0x66, 0x99 in memory give 0x336699.
    return static_cast<uint32_t>(at[0]) << 16 | static_cast<uint32_t>(at[1]) << 8 | at[2];
}

void setPictureAt(Picture& picture, int32_t x, int32_t y, uint32_t rgb)
{
    uint8_t* at = picture.rgb.data() + pixelIndex(picture, x, y);
    at[0] = static_cast<uint8_t>(rgb >> 16);
    at[1] = static_cast<uint8_t>(rgb >> 8);
    at[2] = static_cast<uint8_t>(rgb);
}

Picture downscaled(const Picture& picture, int32_t factor)
{
    // Factors of 1 or less return an unchanged copy.
    if (factor <= 1)
        return picture;
    // Sides divide with truncation: width 10 at factor 3 gives 3 columns, and source column 9 is
    // left out.
    Picture small = makePicture(picture.width / factor, picture.height / factor, 0);
    const uint32_t count = static_cast<uint32_t>(factor * factor);
    for (int32_t y = 0; y < small.height; ++y) {
        for (int32_t x = 0; x < small.width; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (int32_t dy = 0; dy < factor; ++dy)
                for (int32_t dx = 0; dx < factor; ++dx) {
                    const uint8_t* at = picture.rgb.data() + pixelIndex(picture, x * factor + dx, y * factor + dy);
                    for (size_t c = 0; c < 3; ++c)
                        sum[c] += at[c];
                }
            uint8_t* to = small.rgb.data() + pixelIndex(small, x, y);
            for (size_t c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return small;
}

Picture cropped(const Picture& picture, int32_t left, int32_t top, int32_t width, int32_t height)
{
    Picture part = makePicture(width, height, 0);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int32_t y = 0; y < height; ++y) {
        const size_t from = pixelIndex(picture, left, top + y);
        std::copy_n(picture.rgb.begin() + static_cast<std::ptrdiff_t>(from), rowBytes,
                    part.rgb.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * rowBytes));
    }
    return part;
}

std::string sizeText(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }
