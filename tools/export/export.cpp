/*
 * Writes the viewer's six faces, as an ExportRequest asks, in one of three forms: a panorama, one
 * picture of cells in any CellLayout, or six files named and turned as an engine family lays them.
 * exportSky checks the source folder and the output place before loading any face, so a bad path
 * fails without decoding anything. It then loads, resizes and writes the faces as the layout asks,
 * and for a named family it also returns that family's load line.
 */
#include "export/export.h"

#include "layouts/cross.h"  // CROSS_BACKGROUND
#include "layouts/shapes.h"
#include "decoders/face_load.h"
#include "decoders/picture_formats.h"
#include "picture/writers.h"
#include "resampling/panorama_export.h"
#include "resampling/resize.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The engine's six files, each the importer's placement of it undone.
void writeEngineFiles(const std::array<Picture, FACE_COUNT>& faces, const std::string& out, const EngineFamily& family,
                      ExportResult& result)
{
    // Files are written in the family's order, and the first that cannot be written ends the loop,
    // leaving the files before it on disk.
    for (int32_t file = 0; file < FACE_COUNT; ++file) {
        const FacePlacement placement = enginePlacement(family, file);
        const Orientation back = inverse(placement.orientation);
        // A file's name is the family's prefix, then the first of its words for that file, then
        // the family's extension.
        const std::string name = std::string(family.filePrefix) + family.files[file].words[0] + family.extension;
        const std::string path = (fs::path(out) / name).string();
        // The importer puts this file on placement.face, turned by placement.orientation; turning
        // by the inverse gives back the picture an import of this file starts from.
        const Picture picture = oriented(faces[static_cast<size_t>(placement.face)], back);
        if (!writePicture(picture, path)) {
            result.error = path + ": cannot write";
            return;
        }
        const std::string turn = orientationName(back);
        result.lines.push_back(path + "  from " + SKY_FACES[placement.face].fileName + (turn.empty() ? "" : ", " + turn));
    }
}

// Why out cannot be written, or nothing: a picture goes into a folder that must exist, six files
// into a folder made if missing.
std::string outProblem(const std::string& out, bool folderOfFiles)
{
    std::error_code error;
    if (folderOfFiles) {
        fs::create_directories(out, error);
        return error ? out + ": cannot make the folder (" + error.message() + ")" : "";
    }
    // A bare file name has an empty parent, meaning the current folder, and no check is made.
    const fs::path parent = fs::path(out).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, error))
        return out + ": the folder " + parent.string() + " does not exist";
    return {};
}

}  // namespace

ExportResult exportSky(const std::string& dir, const std::string& out, const ExportRequest& request)
{
    const ExportLayout layout = request.layout;
    const int32_t size = request.size;
    ExportResult result;
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
        result.error = dir + ": not a folder";
        return result;
    }
    // Only the cube map's out is a folder, and it is made here even before any face loads; every
    // other layout writes one picture into out.
    result.error = outProblem(out, layout == ExportLayout::CubeMap);
    if (!result.error.empty())
        return result;
    std::array<Picture, FACE_COUNT> faces;
    for (int face = 0; face < FACE_COUNT; ++face) {
        FaceLoad load = loadFace((fs::path(dir) / SKY_FACES[face].fileName).string());
        if (!load.whole)
            result.faceProblems.push_back(statusLine(SKY_FACES[face].name, SKY_FACES[face].fileName, load.status));
        faces[static_cast<size_t>(face)] = std::move(load.picture);
    }
    if (layout == ExportLayout::Equirect) {
        const int32_t width = size > 0 ? size : DEFAULT_PANORAMA_WIDTH;
        if (!writePng(panoramaFromFaces(faces, width), out)) {
            result.error = out + ": cannot write";
            return result;
        }
        result.lines.push_back(out + "  panorama " + sizeText(width, panoramaHeightFor(width)));
        return result;
    }
    const int32_t faceSize = size > 0 ? size : FACE_SIZE;
    for (Picture& face : faces)
        face = resized(face, faceSize, faceSize);
    if (layout == ExportLayout::Cells) {
        // cells must be set whenever the layout is ExportLayout::Cells.
        const CellLayout& cells = *request.cells;
        if (!writePng(unfoldCells(faces, cells, CROSS_BACKGROUND), out)) {
            result.error = out + ": cannot write";
            return result;
        }
        result.lines.push_back(out + "  " + cells.name + " " + sizeText(cells.columns * faceSize, cells.rows * faceSize));
        return result;
    }
    // The plain cube-map names go through the same path as an engine's files. Only a named family
    // gets a load line, and only when all six files were written.
    const EngineFamily& family = request.family != nullptr ? *request.family : cubeMapFamily();
    writeEngineFiles(faces, out, family, result);
    if (request.family != nullptr && result.error.empty())
        result.loadLine = family.loadLine(out);
    return result;
}
