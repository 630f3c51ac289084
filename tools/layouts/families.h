#pragma once
// Folders of six face files as other tools name them: which file is which of the viewer's faces
// and how it turns onto it. Names that say which face a file is are taken as they are; the faces
// of a cube-map texture are placed as cubeMapFamily lays them; with an engine named, its own names
// are placed as that engine shows them.
#include "cube/placement.h"
#include "layouts/engine_families.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// One file of a folder source and how it lies on the viewer's face.
struct FamilyFile {
    std::string fileName;
    FacePlacement placement;
};

// The six files of the one complete set among fileNames (files sharing a prefix and a kind of
// name), indexed by SkyFace, and the other pictures, which are left alone. error says what was
// found and what is missing when there is no complete set, or lists every set, complete or not,
// when there is more than one. With engine, only that engine's names count; with prefix, only
// the set of that name ("miramar" for miramar_up.png ..., "" for up.png ...).
struct FamilyMatch {
    std::array<FamilyFile, FACE_COUNT> files;
    std::vector<std::string> ignored;
    std::string error;
};
FamilyMatch matchFamily(const std::vector<std::string>& fileNames, const EngineFamily* engine = nullptr,
                        const std::optional<std::string>& prefix = std::nullopt);

// The name --prefix takes for every set among fileNames, complete or not, in order ("" for the
// set without a prefix); with engine, only that engine's names count.
std::vector<std::string> setNames(const std::vector<std::string>& fileNames, const EngineFamily* engine = nullptr);
