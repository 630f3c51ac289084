#pragma once
// A face file as the viewer loads it, turned into a plain picture for the tool's commands, and the
// columns the tool prints faces in.
#include "picture/picture.h"
#include "texture/face_image.h"

#include <string>

struct FaceLoad {
    Picture picture;     // FACE_SIZE x FACE_SIZE, as the viewer holds it
    bool whole = false;  // the picture loaded completely and covers the face exactly
    std::string status;  // "ok 512 x 512, 24 bits", "magenta: missing", ...
};

FaceLoad loadFace(const std::string& path);

// "up     skyup.bmp  ok 512 x 512, 24 bits": face name, file name, status, in columns as wide as
// the longest face name and file name.
std::string statusLine(const std::string& faceName, const std::string& fileName, const std::string& status);
