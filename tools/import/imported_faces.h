#pragma once
// The importer's faces on their way to the output folder: each picture with where it came from and
// what was done to it, for the summary line. Shared by the import room's files only.
#include "picture/picture.h"
#include "sky/cube.h"

#include <array>
#include <string>

struct ImportedFace {
    Picture picture;
    std::string source;  // the file, cross cell or panorama it came from
    std::string done;    // what was done to it
};

using Faces = std::array<ImportedFace, FACE_COUNT>;
