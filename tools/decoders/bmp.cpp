// BMP through the viewer's own decoder, so a BMP imports exactly as the viewer shows it.
#include "decoders/format_readers.h"

#include "platform/bmp.h"
#include "platform/image.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

struct ImageDestroy {
    void operator()(ImageBuffer* image) const { destroyImage(image); }
};

}  // namespace

PictureRead readBmp(const uint8_t* bytes, size_t size, const ReadOptions& options)
{
    PictureRead result;
    BmpDetails details;
    // A null image only checks the file: the whole picture is there before memory is taken.
    const int32_t check = loadBmpFromMemory(nullptr, bytes, size, &details);
    // A negative height only says the rows are stored top row first.
    const int64_t rows = details.height < 0 ? -int64_t{details.height} : details.height;
    result.fileWidth = details.width;
    result.fileHeight = static_cast<int32_t>(std::min<int64_t>(rows, INT32_MAX));
    switch (check) {
    case BMP_OK: break;
    case BMP_NOT_BMP: return failed(result, "cut short");  // "BM" was there, the headers were not
    case BMP_DATA_ENDS_EARLY: return failed(result, "cut short");
    case BMP_UNSUPPORTED: return failed(result, std::string("unsupported BMP: ") + details.unsupportedForm);
    default: return failed(result, "bad BMP: load result " + std::to_string(check));
    }
    const std::string refusal = sizeRefusal(details.width, rows, 4, options);
    if (!refusal.empty())
        return failed(result, refusal);

    const std::unique_ptr<ImageBuffer, ImageDestroy> image(
        createImageWithPixelSize(details.width, static_cast<int32_t>(rows), 4));
    if (image == nullptr)
        return failed(result, "out of memory");
    const int32_t loaded = loadBmpFromMemory(image.get(), bytes, size, &details);
    if (loaded != BMP_OK)
        return failed(result, "bad BMP: load result " + std::to_string(loaded));
    const ImageLayout layout = imageLayout(image.get());
    result.picture = makePicture(layout.width, layout.height, 0);
    uint8_t* out = result.picture.rgb.data();
    for (int64_t y = 0; y < layout.height; ++y) {
        const uint8_t* row = layout.pixels + y * layout.pitch;
        for (int64_t x = 0; x < layout.width; ++x) {
            uint32_t word;
            std::memcpy(&word, row + x * 4, 4);  // 0xFFRRGGBB, as the viewer holds it
            *out++ = static_cast<uint8_t>(word >> 16);
            *out++ = static_cast<uint8_t>(word >> 8);
            *out++ = static_cast<uint8_t>(word);
        }
    }
    return result;
}

