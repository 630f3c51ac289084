#pragma once
// The six faces as the viewer loads them, written in the layouts other tools take: the six files
// of an OpenGL cube-map texture (px.png ... nz.png), one 4 x 3 cross as `skyface cross --no-labels`
// draws it, or one equirectangular panorama. Importing any of them gives the faces back.
#include "decoders/picture_read.h"
#include "layouts/cross.h"
#include "resampling/panorama_sampling.h"
#include "texture/face_image.h"

#include <string>
#include <vector>

enum class ExportLayout { CubeMap, Cross, Equirect };

// What --layout calls each layout.
struct ExportLayoutName {
    const char* name;
    ExportLayout layout;
};
inline constexpr ExportLayoutName EXPORT_LAYOUT_NAMES[] = {
    {"cubemap", ExportLayout::CubeMap}, {"cross", ExportLayout::Cross}, {"equirect", ExportLayout::Equirect}};

// A panorama as wide as a viewer's face can show, unless --size says otherwise.
constexpr int32_t DEFAULT_PANORAMA_WIDTH = panoramaWidthFor(FACE_SIZE);
// A cross of 4 x 8192 columns is the largest picture the importer reads back.
constexpr int32_t MOST_EXPORT_FACE_SIZE = MAX_PICTURE_SIDE / CROSS_COLUMNS;
constexpr int32_t MOST_PANORAMA_WIDTH = MAX_PICTURE_SIDE;

// Writes the faces of dir to out (a folder for CubeMap, else a PNG); size is the panorama width,
// or the face size of the cube map and the cross cells (0: the default). Returns one line per
// file written, or a one-line error in error.
struct ExportResult {
    std::vector<std::string> lines;
    std::vector<std::string> faceProblems;  // status lines of faces that did not load whole
    std::string error;
};
ExportResult exportSky(const std::string& dir, const std::string& out, ExportLayout layout, int32_t size);
