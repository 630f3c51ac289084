#include "import/import.h"

#include "decoders/face_load.h"
#include "import/fit.h"
#include "import/imported_faces.h"
#include "resampling/parallel.h"

#include <algorithm>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Why the source or the output folder cannot be used as given, or nothing.
std::string refusal(const std::string& source, bool sourceIsFolder, const std::string& outDir, const ImportOptions& options)
{
    if (options.layout == ImportLayout::Folder && !sourceIsFolder)
        return source + ": not a folder, and --layout folder takes one";
    if (sourceIsFolder && options.layout != ImportLayout::Detect && options.layout != ImportLayout::Folder)
        return source + ": a folder, and --layout " + (options.cells != nullptr ? options.cells->name : "equirect") +
               " takes one picture";
    if (options.family != nullptr && !sourceIsFolder)
        return source + ": not a folder, and --family takes a folder of the engine's six files";
    std::error_code error;
    if (fs::exists(outDir, error) && !fs::is_directory(outDir, error))
        return outDir + ": not a folder";
    const std::vector<std::string> present = faceFilesIn(outDir);
    if (!present.empty() && !options.force) {
        std::string names;
        for (const std::string& name : present)
            names += (names.empty() ? "" : " ") + name;
        return outDir + ": already holds " + names + " (--force replaces them)";
    }
    return {};
}

// Judges the seams of the faces, as check will judge them once written, and writes them. With
// --fit the faces change as the judgement asks before they are written; otherwise the seams are
// only reported, so they are judged while the faces are written, both reading the pictures taken
// out of the faces rather than a copy of them.
std::string judgeAndWrite(const std::string& outDir, Faces& faces, const FolderFiles* folder, const ImportOptions& options,
                          ImportResult& result)
{
    const bool confirming = options.family != nullptr && folder != nullptr;
    const bool fitting = options.fit && !confirming;
    if (fitting) {
        SeamNotes notes = judgeAndFit(faces);
        result.seamLines = std::move(notes.warnings);
        result.fittedLines = std::move(notes.fitted);
    }
    FacePictures pictures;
    for (size_t face = 0; face < FACE_COUNT; ++face)
        pictures[face] = std::move(faces[face].picture);
    const auto judged = [&] {
        result.seamLines = confirming ? confirmFamily(pictures, *options.family, *folder) : seamWarnings(pictures);
    };
    std::vector<std::thread> judge;
    if (!fitting) {
        judge = startHelpers(1, judged);
        if (judge.empty())  // no thread to be had
            judged();
    }
    const std::string failed = writeFaces(outDir, pictures);
    for (std::thread& thread : judge)
        thread.join();
    for (size_t face = 0; face < FACE_COUNT; ++face)
        faces[face].picture = std::move(pictures[face]);
    return failed;
}

}  // namespace

ImportResult importSky(const std::string& source, const std::string& outDir, const ImportOptions& options)
{
    ImportResult result;
    std::error_code error;
    const fs::file_status status = fs::status(source, error);
    if (!fs::exists(status)) {
        result.error = source + ": missing";
        return result;
    }
    const bool folder = fs::is_directory(status);
    result.error = refusal(source, folder, outDir, options);
    if (!result.error.empty())
        return result;
    Faces faces;
    FolderFiles files;
    result.error = folder ? importFolder(source, options, faces, files) : importPicture(source, options, faces);
    if (!result.error.empty())
        return result;
    result.error = judgeAndWrite(outDir, faces, folder ? &files : nullptr, options, result);
    if (!result.error.empty())
        return result;
    for (int face = 0; face < FACE_COUNT; ++face) {
        const ImportedFace& imported = faces[static_cast<size_t>(face)];
        result.lines.push_back(statusLine(SKY_FACES[face].name, SKY_FACES[face].fileName, "from " + imported.source + ": " + imported.done));
    }
    if (folder && !files.match.ignored.empty()) {
        std::string ignored;
        for (const std::string& name : files.match.ignored)
            ignored += " " + name;
        result.notes.push_back("ignored, not of the set imported:" + ignored);
    }
    if (options.exposure != 0 && std::none_of(faces.begin(), faces.end(), [](const ImportedFace& face) { return face.toneMapped; }))
        result.warnings.push_back("--exposure had no effect: no picture here holds radiance (HDR or EXR)");
    return result;
}
