#pragma once
// The six faces as the viewer loads them, written in the layouts other tools take: the six files
// of an OpenGL cube-map texture (px.png ... nz.png), one 4 x 3 cross as `skyface cross --no-labels`
// draws it, or one equirectangular panorama. Importing any of them gives the faces back.
#include "resample.h"

#include <string>
#include <vector>

enum class ExportLayout { CubeMap, Cross, Equirect };

constexpr int32_t DEFAULT_PANORAMA_WIDTH = 4096;

// Writes the faces of dir to out (a folder for CubeMap, else a PNG); size is the panorama width,
// or the face size of the cube map and the cross cells (0: the default). Returns one line per
// file written, or a one-line error in error.
struct ExportResult {
    std::vector<std::string> lines;
    std::vector<std::string> faceProblems;  // status lines of faces that did not load whole
    std::string error;
};
ExportResult exportSky(const std::string& dir, const std::string& out, ExportLayout layout, int32_t size);

// skyface export's arguments to its exit status: 0 done, 1 a face did not load whole (written
// anyway, as the viewer shows it) or a file could not be written, 2 usage error.
int exportCommand(const std::vector<std::string>& args, const char* usage);
