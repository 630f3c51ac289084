// WebP through libwebp: the features are read from the header first (size, alpha, animation), so
// the limits are checked before anything is allocated; then the whole file, lossy or lossless,
// is decoded in one call straight into the picture as RGB, which drops any alpha.
#include "decoders/format_readers.h"

#include <webp/decode.h>

#include <algorithm>

namespace {

// libwebp's status as the reader's error.
std::string webpRefusal(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA: return "cut short";
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "bad WebP: a feature libwebp cannot decode";
    default: return "bad WebP: damaged";
    }
}

}  // namespace

PictureRead readWebp(const uint8_t* bytes, size_t size, const ReadOptions& options)
{
    PictureRead result;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return failed(result, "bad WebP: libwebp refused its own version");
    VP8StatusCode status = WebPGetFeatures(bytes, size, &config.input);
    if (status != VP8_STATUS_OK)
        return failed(result, webpRefusal(status));
    const int64_t width = config.input.width;
    const int64_t height = config.input.height;
    result.fileWidth = static_cast<int32_t>(std::max<int64_t>(width, 0));
    result.fileHeight = static_cast<int32_t>(std::max<int64_t>(height, 0));
    if (config.input.has_animation)
        return failed(result, "bad WebP: animated");
    // The picture (3 bytes a pixel) beside libwebp's own whole-picture buffer: 4 bytes a pixel of
    // ARGB for a lossless file, the alpha plane (1) for a lossy one; the larger is counted.
    const std::string tooLarge = sizeRefusal(width, height, 3 + 4, options);
    if (!tooLarge.empty())
        return failed(result, tooLarge);

    result.picture = makePicture(static_cast<int32_t>(width), static_cast<int32_t>(height), 0);
    config.output.colorspace = MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = result.picture.rgb.data();
    config.output.u.RGBA.stride = static_cast<int>(width * 3);
    config.output.u.RGBA.size = result.picture.rgb.size();
    status = WebPDecode(bytes, size, &config);
    WebPFreeDecBuffer(&config.output);  // frees nothing of the picture, which is external
    if (status != VP8_STATUS_OK)
        return failed(result, webpRefusal(status));
    if (config.input.has_alpha)
        result.notes |= NOTE_ALPHA_DROPPED;
    return result;
}
