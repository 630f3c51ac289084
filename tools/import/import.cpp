/*
 * Reads a sky source into six faces. It first checks that the source exists and that its kind fits
 * the request, so a bad request gives one error line and no faces. The viewer's folder is read as
 * the viewer loads it and sized here. Any other folder goes to readFolder, and a single picture
 * goes to readSinglePicture.
 */
#include "import/import.h"

#include "import/imported_faces.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Why the source cannot be read as asked, or nothing.
std::string refusal(const std::string& source, bool sourceIsFolder, const SourceRequest& request)
{
    // Folder and Viewer need a folder, Cells and Equirect need one picture, and Detect takes
    // either; --family needs a folder whatever the layout.
    if ((request.layout == SourceLayout::Folder || request.layout == SourceLayout::Viewer) && !sourceIsFolder)
        return source + ": not a folder, and --layout folder takes one";
    if (sourceIsFolder && (request.layout == SourceLayout::Cells || request.layout == SourceLayout::Equirect))
        return source + ": a folder, and --layout " + (request.cells != nullptr ? request.cells->name : "equirect") +
               " takes one picture";
    if (request.family != nullptr && !sourceIsFolder)
        return source + ": not a folder, and --family takes a folder of the engine's six files";
    return {};
}

}  // namespace

SkyRead readSky(const std::string& source, const SourceRequest& request)
{
    SkyRead sky;
    std::error_code error;
    // With the error_code form a failed status call does not throw, so a path whose status cannot
    // be read is reported as missing.
    const fs::file_status status = fs::status(source, error);
    if (!fs::exists(status)) {
        sky.error = source + ": missing";
        return sky;
    }
    const bool folder = fs::is_directory(status);
    sky.error = refusal(source, folder, request);
    if (!sky.error.empty())
        return sky;
    // The viewer path returns before fromFolder is set, so it stays false and files stays empty
    // even though the source is a folder.
    if (request.layout == SourceLayout::Viewer) {
        readViewerFolder(source, sky.faces, sky.faceProblems);
        // A faceSize of 0 leaves the viewer's faces at the size they loaded.
        if (request.faceSize > 0) {
            for (ReadFace& face : sky.faces)
                reduceFace(face, request.faceSize);
            enlargeSmallFaces(sky.faces, request.faceSize);
        }
        return sky;
    }
    sky.fromFolder = folder;
    sky.error = folder ? readFolder(source, request, sky.faces, sky.files) : readSinglePicture(source, request, sky.faces);
    return sky;
}
