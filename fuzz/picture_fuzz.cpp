// libFuzzer target for the picture reader: the first byte sets the JPEG minimum width (x 4, so the
// scaled decodes are reached too), the rest is the file, TGA allowed. Whatever the result, a
// success holds a whole picture within the limits and a failure a reason and no picture.
#include "picture_read.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    ReadOptions options;
    options.minWidth = data[0] * 4;
    options.maxDecodedBytes = int64_t{64} << 20;  // keeps a tiny file declaring a huge picture cheap
    const PictureRead read = readPictureFromMemory(data + 1, size - 1, options, true);
    const Picture& picture = read.picture;
    if (read.error.empty()) {
        const bool sides = picture.width > 0 && picture.height > 0 && picture.width <= MAX_PICTURE_SIDE &&
                           picture.height <= MAX_PICTURE_SIDE && read.fileWidth >= picture.width &&
                           read.fileHeight >= picture.height;
        if (!sides || picture.rgb.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 3)
            std::abort();
    } else if (picture.width != 0 || picture.height != 0 || !picture.rgb.empty()) {
        std::abort();
    }
    return 0;
}
