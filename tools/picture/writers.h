#pragma once
// The files the face tool writes, one file per format: PNG (libpng), JPEG (libjpeg-turbo's libjpeg
// interface), WebP (libwebp), binary PPM, the 24-bit bottom-up BMP the viewer reads, and
// uncompressed 24-bit TGA for engines that read nothing else.
#include "picture/picture.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What a writer may be told; a format takes what applies to it and ignores the rest.
struct WriteSettings {
    int32_t quality = 0;  // 1..100 for JPEG and WebP (WebP is then lossy); 0: the format's default
};

// The largest side each bounded format holds; its writer refuses more.
constexpr int32_t TGA_MAX_SIDE = 65535;   // 16-bit size fields
constexpr int32_t JPEG_MAX_SIDE = 65500;  // libjpeg's own limit
constexpr int32_t WEBP_MAX_SIDE = 16383;  // libwebp's own limit
constexpr int32_t JPEG_DEFAULT_QUALITY = 90;

// True when the whole file was written. On false, errno holds the system's reason when the system
// gave one (cannot open, disk full); a picture the format cannot hold leaves no file.
bool writePng(const Picture& picture, const std::string& path, const WriteSettings& settings = {});
bool writeJpeg(const Picture& picture, const std::string& path, const WriteSettings& settings = {});
bool writeWebp(const Picture& picture, const std::string& path, const WriteSettings& settings = {});
bool writePpm(const Picture& picture, const std::string& path, const WriteSettings& settings = {});
bool writeBmp24(const Picture& picture, const std::string& path, const WriteSettings& settings = {});
bool writeTga24(const Picture& picture, const std::string& path, const WriteSettings& settings = {});
// PNG of width x height RGB rows, the first at first and each the next stride bytes on: the cells
// of a larger picture written in place, with the same settings as writePng.
bool writePngRows(const uint8_t* first, int32_t width, int32_t height, size_t stride, const std::string& path);
// PPM when the path ends in ".ppm", else PNG: for the commands that write only these two.
bool writePngOrPpm(const Picture& picture, const std::string& path);
