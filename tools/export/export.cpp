#include "export/export.h"

#include "layouts/cross.h"
#include "decoders/face_load.h"
#include "cube/placement.h"
#include "picture/writers.h"
#include "resampling/panorama_export.h"
#include "resampling/resize.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

ExportResult exportSky(const std::string& dir, const std::string& out, ExportLayout layout, int32_t size)
{
    ExportResult result;
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
        result.error = dir + ": not a folder";
        return result;
    }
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
    if (layout == ExportLayout::Cross) {
        if (!writePng(unfoldCross(faces), out)) {
            result.error = out + ": cannot write";
            return result;
        }
        result.lines.push_back(out + "  cross " + sizeText(CROSS_COLUMNS * faceSize, CROSS_ROWS * faceSize));
        return result;
    }
    fs::create_directories(out, error);
    for (const CubeMapFace& cubeFace : CUBE_MAP_FACES) {
        // The importer's placement of this file, undone.
        const FacePlacement placement = placePicture(cubeFace.major, cubeFace.sAxis, cubeFace.tAxis);
        const Orientation back = inverse(placement.orientation);
        const std::string path = (fs::path(out) / (std::string(cubeFace.shortName) + ".png")).string();
        if (!writePng(oriented(faces[static_cast<size_t>(placement.face)], back), path)) {
            result.error = path + ": cannot write";
            return result;
        }
        std::string line = path + "  from " + SKY_FACES[placement.face].fileName;
        const std::string turn = orientationName(back);
        result.lines.push_back(line + (turn.empty() ? "" : ", " + turn));
    }
    return result;
}
