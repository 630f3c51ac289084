#pragma once
// The files the face tool writes: PNG (through libpng), binary PPM, the 24-bit bottom-up BMP the
// viewer reads, and uncompressed 24-bit TGA for engines that read nothing else.
#include "picture/picture.h"

#include <string>

// True when the whole file was written.
bool writePng(const Picture& picture, const std::string& path);
bool writePpm(const Picture& picture, const std::string& path);
bool writeBmp24(const Picture& picture, const std::string& path);
bool writeTga24(const Picture& picture, const std::string& path);
// PPM when the path ends in ".ppm", else PNG.
bool writePngOrPpm(const Picture& picture, const std::string& path);
