#include "picture/writers.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace {

size_t pixelIndex(const Picture& picture, int32_t x, int32_t y)
{
    return (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3;
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

}  // namespace

bool writePng(const Picture& picture, const std::string& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    const int written = png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr);
    png_image_free(&image);
    return written != 0;
}

bool writePpm(const Picture& picture, const std::string& path)
{
    const std::string header = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), picture.rgb.begin(), picture.rgb.end());
    return writeBytes(path, bytes);
}

bool writeBmp24(const Picture& picture, const std::string& path)
{
    const uint32_t rowBytes = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(picture.height);
    constexpr uint32_t HEADERS = 14 + 40;
    std::vector<uint8_t> out;
    reserveForFilling(out, HEADERS + size_t{dataBytes});
    out = {'B', 'M'};
    put32(out, HEADERS + dataBytes);
    put32(out, 0);
    put32(out, HEADERS);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(picture.width));
    put32(out, static_cast<uint32_t>(picture.height));  // positive: bottom row first
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);  // uncompressed
    put32(out, dataBytes);
    put32(out, 2835);  // 72 dots per inch
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    out.resize(HEADERS + size_t{dataBytes});  // the rows' padding stays zero
    uint8_t* row = out.data() + HEADERS;
    for (int32_t y = picture.height - 1; y >= 0; --y, row += rowBytes) {
        const uint8_t* from = picture.rgb.data() + pixelIndex(picture, 0, y);
        for (size_t x = 0; x < static_cast<size_t>(picture.width); ++x) {
            row[x * 3] = from[x * 3 + 2];  // stored blue, green, red
            row[x * 3 + 1] = from[x * 3 + 1];
            row[x * 3 + 2] = from[x * 3];
        }
    }
    return writeBytes(path, out);
}

bool writeTga24(const Picture& picture, const std::string& path)
{
    constexpr uint8_t TRUE_COLOUR = 2;
    constexpr uint8_t TOP_LEFT_ORIGIN = 0x20;  // rows top first, as the picture holds them
    std::vector<uint8_t> out;
    reserveForFilling(out, 18 + picture.rgb.size());
    out = {0, 0, TRUE_COLOUR, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(out, static_cast<uint32_t>(picture.width));
    put16(out, static_cast<uint32_t>(picture.height));
    out.push_back(24);
    out.push_back(TOP_LEFT_ORIGIN);
    for (size_t i = 0; i < picture.rgb.size(); i += 3) {
        out.push_back(picture.rgb[i + 2]);  // stored blue, green, red
        out.push_back(picture.rgb[i + 1]);
        out.push_back(picture.rgb[i]);
    }
    return writeBytes(path, out);
}

bool writePngOrPpm(const Picture& picture, const std::string& path)
{
    const bool ppm = path.size() >= 4 && path.compare(path.size() - 4, 4, ".ppm") == 0;
    return ppm ? writePpm(picture, path) : writePng(picture, path);
}
