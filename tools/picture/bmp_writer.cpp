// The 24-bit BMP the viewer reads: no compression, rows bottom first, each padded to four bytes.
#include "picture/writers.h"

#include "picture/file_writing.h"

bool writeBmp24(const Picture& picture, const std::string& path, const WriteSettings&)
{
    const uint32_t rowBytes = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(picture.height);
    constexpr uint32_t HEADERS = 14 + 40;
    std::vector<uint8_t> out;
    reserveForFilling(out, HEADERS + size_t{dataBytes});
    out = {'B', 'M'};
    putLe32(out, HEADERS + dataBytes);
    putLe32(out, 0);
    putLe32(out, HEADERS);
    putLe32(out, 40);
    putLe32(out, static_cast<uint32_t>(picture.width));
    putLe32(out, static_cast<uint32_t>(picture.height));  // positive: bottom row first
    putLe16(out, 1);
    putLe16(out, 24);
    putLe32(out, 0);  // uncompressed
    putLe32(out, dataBytes);
    putLe32(out, 2835);  // 72 dots per inch
    putLe32(out, 2835);
    putLe32(out, 0);
    putLe32(out, 0);
    out.resize(HEADERS + size_t{dataBytes});  // the rows' padding stays zero
    uint8_t* row = out.data() + HEADERS;
    for (int32_t y = picture.height - 1; y >= 0; --y, row += rowBytes) {
        const uint8_t* from = picture.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width) * 3;
        for (size_t x = 0; x < static_cast<size_t>(picture.width); ++x) {
            row[x * 3] = from[x * 3 + 2];  // stored blue, green, red
            row[x * 3 + 1] = from[x * 3 + 1];
            row[x * 3 + 2] = from[x * 3];
        }
    }
    return writeWholeFile(path, out);
}
