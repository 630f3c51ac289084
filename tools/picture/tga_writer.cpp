// Uncompressed 24-bit TGA, rows top first, for engines that read nothing else.
#include "picture/writers.h"

#include "picture/file_writing.h"

bool writeTga24(const Picture& picture, const std::string& path, const WriteSettings&)
{
    constexpr uint8_t TRUE_COLOUR = 2;
    constexpr uint8_t TOP_LEFT_ORIGIN = 0x20;  // rows top first, as the picture holds them
    if (picture.width > TGA_MAX_SIDE || picture.height > TGA_MAX_SIDE)
        return false;
    std::vector<uint8_t> out;
    reserveForFilling(out, 18 + picture.rgb.size());
    out = {0, 0, TRUE_COLOUR, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    putLe16(out, static_cast<uint32_t>(picture.width));
    putLe16(out, static_cast<uint32_t>(picture.height));
    out.push_back(24);
    out.push_back(TOP_LEFT_ORIGIN);
    for (size_t i = 0; i < picture.rgb.size(); i += 3) {
        out.push_back(picture.rgb[i + 2]);  // stored blue, green, red
        out.push_back(picture.rgb[i + 1]);
        out.push_back(picture.rgb[i]);
    }
    return writeWholeFile(path, out);
}
