#pragma once
// The six faces as the viewer loads them, written in the layouts other tools take: the six files
// of a cube-map texture (px.png ... nz.png), the six files an engine's sky box loads, one picture
// of six cells (the 4 x 3 cross as `skyface cross --no-labels` draws it, a vertical cross, a strip,
// a grid), or one equirectangular panorama. Importing any of
// them (with the same --family) gives the faces back.
#include "decoders/picture_read.h"
#include "layouts/cell_layouts.h"
#include "layouts/engine_families.h"
#include "resampling/panorama_sampling.h"
#include "texture/face_image.h"

#include <string>
#include <vector>

enum class ExportLayout { CubeMap, Cells, Equirect };

// What --layout calls the layouts that are not pictures of cells (those are named in cell_layouts.h).
struct ExportLayoutName {
    const char* name;
    ExportLayout layout;
};
inline constexpr ExportLayoutName EXPORT_LAYOUT_NAMES[] = {{"cubemap", ExportLayout::CubeMap}, {"equirect", ExportLayout::Equirect}};

// A panorama as wide as a viewer's face can show, unless --size says otherwise.
constexpr int32_t DEFAULT_PANORAMA_WIDTH = panoramaWidthFor(FACE_SIZE);
// The largest picture the importer reads back: a side of MAX_PICTURE_SIDE.
constexpr int32_t MOST_PANORAMA_WIDTH = MAX_PICTURE_SIDE;

struct ExportRequest {
    ExportLayout layout = ExportLayout::CubeMap;
    const CellLayout* cells = nullptr;     // which, with ExportLayout::Cells
    int32_t size = 0;                      // the panorama's width, or the face size (0: the default)
    const EngineFamily* family = nullptr;  // CubeMap only: the engine whose files to write (null: the
                                           // cube-map names, as cubeMapFamily lays them)
};

// Writes the faces of dir to out (a folder for CubeMap, else a PNG). Returns one line per file
// written and, for an engine's files, how that engine takes them; or a one-line error in error.
struct ExportResult {
    std::vector<std::string> lines;
    std::string loadLine;                   // an engine's: the material line or call that loads the files
    std::vector<std::string> faceProblems;  // status lines of faces that did not load whole
    std::string error;
};
ExportResult exportSky(const std::string& dir, const std::string& out, const ExportRequest& request);
