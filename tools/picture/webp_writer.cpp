// WebP through libwebp's one-call encoders: lossless unless a quality is given, then lossy at it.
// The encoder works in memory and the file is written whole, so a refused picture leaves no file.
#include "picture/writers.h"

#include "picture/file_writing.h"

#include <webp/encode.h>

#include <algorithm>

static_assert(WEBP_MAX_SIDE == WEBP_MAX_DIMENSION);

bool writeWebp(const Picture& picture, const std::string& path, const WriteSettings& settings)
{
    if (picture.width > WEBP_MAX_SIDE || picture.height > WEBP_MAX_SIDE)
        return false;
    const int stride = picture.width * 3;
    uint8_t* encoded = nullptr;
    const size_t size =
        settings.quality == 0
            ? WebPEncodeLosslessRGB(picture.rgb.data(), picture.width, picture.height, stride, &encoded)
            : WebPEncodeRGB(picture.rgb.data(), picture.width, picture.height, stride,
                            static_cast<float>(std::clamp(settings.quality, 1, 100)), &encoded);
    const bool written = size > 0 && writeWholeFile(path, encoded, size);
    WebPFree(encoded);
    return written;
}
