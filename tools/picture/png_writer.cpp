// PNG through libpng's simplified interface, which opens, writes and closes the file itself.
#include "picture/writers.h"

#include <png.h>

#include <cstring>

bool writePng(const Picture& picture, const std::string& path, const WriteSettings&)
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
