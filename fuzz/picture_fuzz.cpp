// libFuzzer target for the picture reader: the first byte sets the JPEG minimum width (x 4, so the
// scaled decodes are reached too), the rest is the file, TGA allowed. Whatever the result, a
// success holds a whole picture within the limits and a failure a reason and no picture; rows
// reported while decoding come in order and from the picture's own buffer.
#include "decoders/picture_read.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    ReadOptions options;
    options.minWidth = data[0] * 4;
    options.maxDecodedBytes = int64_t{64} << 20;  // keeps a tiny file declaring a huge picture cheap
    // Rows are reported in order, within the picture, from a buffer that stays put; reading the
    // newest final row lets the sanitizers catch a report ahead of the pixels or after a free.
    const uint8_t* buffer = nullptr;
    int32_t reported = 0;
    bool abandoned = false;
    options.onRows = [&](const Picture& partial, int32_t rowsFinal) {
        if (abandoned || (buffer != nullptr && buffer != partial.rgb.data()))
            std::abort();
        buffer = partial.rgb.data();
        if (rowsFinal == ROWS_ABANDONED) {
            abandoned = true;
            return;
        }
        if (rowsFinal < reported || rowsFinal > partial.height)
            std::abort();
        reported = rowsFinal;
        if (rowsFinal > 0) {
            const size_t rowBytes = static_cast<size_t>(partial.width) * 3;
            volatile uint8_t last = partial.rgb[static_cast<size_t>(rowsFinal - 1) * rowBytes + rowBytes - 1];
            static_cast<void>(last);
        }
    };
    const PictureRead read = readPictureFromMemory(data + 1, size - 1, options, true);
    const Picture& picture = read.picture;
    if (read.error.empty()) {
        const bool sides = picture.width > 0 && picture.height > 0 && picture.width <= MAX_PICTURE_SIDE &&
                           picture.height <= MAX_PICTURE_SIDE && read.fileWidth >= picture.width &&
                           read.fileHeight >= picture.height;
        if (!sides || picture.rgb.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3)
            std::abort();
        // Whatever streamed, it is this picture, reported whole.
        if (buffer != nullptr && (buffer != picture.rgb.data() || reported != picture.height || abandoned))
            std::abort();
    } else if (picture.width != 0 || picture.height != 0 || !picture.rgb.empty()) {
        std::abort();
    }
    return 0;
}
