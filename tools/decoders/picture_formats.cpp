#include "decoders/picture_formats.h"

#include "picture/writers.h"

#include <filesystem>

namespace {
constexpr PictureFormat PNG{"PNG"}, TGA{"TGA"}, BMP{"BMP"}, PPM{"PPM"};
}

const PictureFormat* formatWritten(const std::string& path)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".png") return &PNG;
    if (extension == ".tga") return &TGA;
    if (extension == ".bmp") return &BMP;
    if (extension == ".ppm") return &PPM;
    return nullptr;
}

std::string writtenFormatsText() { return "PNG (.png), TGA (.tga), BMP (.bmp) or PPM (.ppm)"; }

bool writePicture(const Picture& picture, const std::string& path, const WriteSettings&)
{
    const PictureFormat* format = formatWritten(path);
    if (format == &TGA) return writeTga24(picture, path);
    if (format == &BMP) return writeBmp24(picture, path);
    if (format == &PPM) return writePpm(picture, path);
    return writePng(picture, path);
}
