#pragma once
// Folders of six face files as other tools name them: which file is which of the viewer's faces
// and how it turns onto it. Names that say which face a file is are taken as they are; the faces
// of a cube-map texture are placed as cubeMapFamily lays them; with an engine named, its own names
// are placed as that engine shows them.
#include "cube/placement.h"
#include "layouts/engine_families.h"

#include <array>
#include <string>
#include <vector>

// One file of a folder source and how it lies on the viewer's face.
struct FamilyFile {
    std::string fileName;
    FacePlacement placement;
};

// The six files of the one complete naming family among fileNames, indexed by SkyFace; error says
// what was found and what is missing when there is no such family, or names the rival families.
// With engine, only that engine's names count.
struct FamilyMatch {
    std::array<FamilyFile, FACE_COUNT> files;
    std::string error;
};
FamilyMatch matchFamily(const std::vector<std::string>& fileNames, const EngineFamily* engine = nullptr);
