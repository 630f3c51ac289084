#pragma once
// Images for tests: ImagePtr owns a created image and destroys it; makeShortImage builds a
// short-form image by hand (the viewer never makes one, but the pixel read, the BMP decoder and
// imageToTexture take them).
#include "platform/image.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct ImageDeleter {
    void operator()(ImageBuffer* image) const { destroyImage(image); }
};
using ImagePtr = std::unique_ptr<ImageBuffer, ImageDeleter>;

// A short-form image: pixel size in bits 0-2 and width in bits 3-15 of the first 16-bit word, the
// height in the second, rows of exactly width x bytesPerPixel from byte 4. It starts offset bytes
// into its storage (which new aligns to 16): offset 1 leaves every 2- and 4-byte pixel unaligned.
struct ShortImage {
    std::vector<uint8_t> storage;
    size_t offset = 0;
    ImageBuffer* image() { return reinterpret_cast<ImageBuffer*>(storage.data() + offset); }
    const ImageBuffer* image() const { return reinterpret_cast<const ImageBuffer*>(storage.data() + offset); }
};

// Pixel (x, y) holds the low bytesPerPixel bytes of pixelAt(x, y), little-endian; the bytes before
// the header hold 0xAA.
template <typename PixelAt>
ShortImage makeShortImage(int32_t width, int32_t height, int32_t bytesPerPixel, PixelAt pixelAt, size_t offset = 0)
{
    ShortImage made;
    made.offset = offset;
    made.storage.assign(offset, 0xAA);
    const uint32_t sizeWord = static_cast<uint32_t>(width) << 3 | static_cast<uint32_t>(bytesPerPixel);
    const uint32_t heightWord = static_cast<uint32_t>(height);
    for (const uint32_t word : {sizeWord, heightWord}) {
        made.storage.push_back(static_cast<uint8_t>(word));
        made.storage.push_back(static_cast<uint8_t>(word >> 8));
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t value = pixelAt(x, y);
            for (int32_t byte = 0; byte < bytesPerPixel; ++byte)
                made.storage.push_back(static_cast<uint8_t>(value >> (8 * byte)));
        }
    return made;
}
