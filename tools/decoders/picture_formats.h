#pragma once
// TEMPORARY: stands in for the format table until it lands.
#include "picture/picture.h"

#include <string>

struct WriteSettings {
    int32_t quality = 0;  // 0: the format's default
};
struct PictureFormat {
    const char* name;
};
const PictureFormat* formatWritten(const std::string& path);
std::string writtenFormatsText();
bool writePicture(const Picture& picture, const std::string& path, const WriteSettings& settings);
