#pragma once
// The three files the face tool writes: PNG (through libpng), binary PPM, and the 24-bit
// bottom-up BMP the viewer reads.
#include "picture/picture.h"

#include <string>

// True when the whole file was written.
bool writePng(const Picture& picture, const std::string& path);
bool writePpm(const Picture& picture, const std::string& path);
bool writeBmp24(const Picture& picture, const std::string& path);
// PPM when the path ends in ".ppm", else PNG.
bool writePngOrPpm(const Picture& picture, const std::string& path);
