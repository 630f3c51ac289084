#include "import/import.h"

#include "import/fit.h"

#include "layouts/cross.h"
#include "decoders/face_load.h"
#include "resampling/parallel.h"
#include "resampling/panorama_sampling.h"
#include "resampling/resize.h"
#include "decoders/picture_read.h"
#include "picture/writers.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// --- reading and placing faces ----------------------------------------------------------------


void addPart(std::string& text, const std::string& part)
{
    if (!part.empty())
        text += (text.empty() ? "" : ", ") + part;
}

// What turning a picture of width x height (as the file has it) onto a face did.
std::string doneText(Orientation orientation, int32_t width, int32_t height, const std::string& note)
{
    std::string done = orientationName(orientation);
    if (width > FACE_SIZE)
        addPart(done, "reduced from " + sizeText(width, height));
    else if (width < FACE_SIZE)
        addPart(done, "enlarged from " + sizeText(width, height));
    addPart(done, note);
    return done.empty() ? "copied" : done;
}

// Turn first, then resize: a face already FACE_SIZE comes through pixel for pixel.
Picture placedFace(Picture picture, Orientation orientation)
{
    return resized(oriented(std::move(picture), orientation), FACE_SIZE, FACE_SIZE);
}

int32_t fileWidthOf(const PictureRead& read) { return read.fileWidth > 0 ? read.fileWidth : read.picture.width; }
int32_t fileHeightOf(const PictureRead& read) { return read.fileHeight > 0 ? read.fileHeight : read.picture.height; }

std::string importFolder(const std::string& folder, const ImportOptions& options, Faces& faces)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            names.push_back(entry.path().filename().string());
    if (error)
        return folder + ": cannot list the folder";
    std::sort(names.begin(), names.end());
    const FamilyMatch match = matchFamily(names);
    if (!match.error.empty())
        return folder + ": " + match.error;
    ReadOptions readOptions;
    readOptions.exposure = options.exposure;
    // A JPEG face larger than the viewer's may decode straight to nearly its size.
    readOptions.minWidth = FACE_SIZE;
    readOptions.minHeight = FACE_SIZE;
    // Each face is read and placed on its own, so the six share the cores: decoding dominates,
    // and one picture's decoder runs on one thread. Which face failed first, in face order, is
    // what is reported, whichever thread met it.
    std::array<std::string, FACE_COUNT> errors;
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int face; (face = next++) < FACE_COUNT;) {
            const FamilyFile& file = match.files[static_cast<size_t>(face)];
            const std::string path = (fs::path(folder) / file.fileName).string();
            PictureRead read = readPicture(path, readOptions);
            if (!read.error.empty()) {
                errors[static_cast<size_t>(face)] = path + ": " + read.error;
                continue;
            }
            const int32_t width = fileWidthOf(read);
            const int32_t height = fileHeightOf(read);
            if (width != height || read.picture.width != read.picture.height) {
                errors[static_cast<size_t>(face)] = path + ": not square (" + sizeText(width, height) + "), so not a cube face";
                continue;
            }
            ImportedFace& imported = faces[static_cast<size_t>(face)];
            imported.picture = placedFace(std::move(read.picture), file.placement.orientation);
            imported.source = file.fileName;
            imported.done = doneText(file.placement.orientation, width, height, read.note);
        }
    };
    runOnCores(work);
    for (const std::string& failed : errors)
        if (!failed.empty())
            return failed;
    return {};
}

bool isCross(int32_t width, int32_t height)
{
    return width % CROSS_COLUMNS == 0 && static_cast<int64_t>(width) * CROSS_ROWS == static_cast<int64_t>(height) * CROSS_COLUMNS;
}

std::string importCross(const std::string& path, const PictureRead& read, const ReadOptions& readOptions, Faces& faces)
{
    const int32_t fileWidth = fileWidthOf(read);
    const int32_t fileHeight = fileHeightOf(read);
    if (!isCross(fileWidth, fileHeight))
        return path + ": " + sizeText(fileWidth, fileHeight) + " is not a 4 x 3 cross (4:3, width divisible by 4)";
    PictureRead whole;
    const PictureRead* used = &read;
    if (!isCross(read.picture.width, read.picture.height)) {
        // Reduced decoding rounded the size off the cell grid: read it again at full size.
        ReadOptions full = readOptions;
        full.minWidth = fileWidth;
        full.minHeight = fileHeight;
        whole = readPicture(path, full);
        if (!whole.error.empty())
            return path + ": " + whole.error;
        used = &whole;
    }
    const Picture& cross = used->picture;
    const int32_t cell = cross.width / CROSS_COLUMNS;
    const int32_t fileCell = fileWidth / CROSS_COLUMNS;
    const std::string name = fs::path(path).filename().string();
    for (const CrossCell& crossCell : CROSS_CELLS) {
        // A cell's pixel (u, v) looks along forward + u * right + v * up, v upward: rows run down.
        const FacePlacement placement = placePicture(crossCell.forward, crossCell.right, -1 * crossCell.up);
        ImportedFace& imported = faces[static_cast<size_t>(placement.face)];
        imported.picture = placedFace(cropped(cross, crossCell.column * cell, crossCell.row * cell, cell, cell), placement.orientation);
        imported.source = name + " column " + std::to_string(crossCell.column + 1) + " row " + std::to_string(crossCell.row + 1);
        imported.done = doneText(placement.orientation, fileCell, fileCell, used->note);
    }
    return {};
}

std::string importPicture(const std::string& path, const ImportOptions& options, Faces& faces)
{
    ReadOptions readOptions;
    readOptions.exposure = options.exposure;
    // A panorama shows a face all it can at panoramaWidthFor(FACE_SIZE) columns (a cross needs
    // fewer), so a larger JPEG may decode at 1/2, 1/4 or 1/8 and save most of its decoding.
    readOptions.minWidth = panoramaWidthFor(FACE_SIZE);
    // A panorama is sampled as its rows arrive (PNG and JPEG report them), on the other cores:
    // the faces' upper rows are done before the decoder reaches the lower ones.
    PanoramaSamplingHandle sampling;
    readOptions.onRows = [&](const Picture& picture, int32_t rowsFinal) {
        if (rowsFinal == ROWS_ABANDONED) {
            sampling.reset();
            return;
        }
        const bool panorama = options.layout == ImportLayout::Equirect ||
                              (options.layout == ImportLayout::Detect && picture.width == 2 * static_cast<int64_t>(picture.height));
        if (rowsFinal == 0 && panorama)
            sampling = startPanoramaSampling(picture, FACE_SIZE);
        if (sampling)
            panoramaRowsFinal(*sampling, rowsFinal);
    };
    const PictureRead read = readPicture(path, readOptions);
    if (!read.error.empty())
        return path + ": " + read.error;
    const int32_t width = fileWidthOf(read);
    const int32_t height = fileHeightOf(read);
    ImportLayout layout = options.layout;
    if (layout == ImportLayout::Detect) {
        if (static_cast<int64_t>(width) * 3 == static_cast<int64_t>(height) * 4)
            layout = ImportLayout::Cross;
        else if (width == 2 * static_cast<int64_t>(height))
            layout = ImportLayout::Equirect;
        else
            return path + ": " + sizeText(width, height) + " is neither 4:3 (a 4 x 3 cross) nor 2:1 (an equirectangular panorama)";
    }
    if (layout == ImportLayout::Cross)
        return importCross(path, read, readOptions, faces);
    const std::array<Picture, FACE_COUNT> sampled = sampling ? finishPanoramaSampling(*sampling) : facesFromPanorama(read.picture, FACE_SIZE);
    std::string done = "sampled from the panorama (" + sizeText(width, height);
    addPart(done, read.note);
    for (int face = 0; face < FACE_COUNT; ++face) {
        ImportedFace& imported = faces[static_cast<size_t>(face)];
        imported.picture = sampled[static_cast<size_t>(face)];
        imported.source = fs::path(path).filename().string();
        imported.done = done + ")";
    }
    return {};
}

// --- writing all six or none ------------------------------------------------------------------

std::vector<std::string> faceFilesIn(const std::string& folder)
{
    std::vector<std::string> present;
    for (const SkyFaceName& face : SKY_FACES) {
        std::error_code error;
        if (fs::symlink_status(fs::path(folder) / face.fileName, error).type() != fs::file_type::not_found)
            present.push_back(face.fileName);
    }
    return present;
}

std::string writeAll(const std::string& outDir, const Faces& faces)
{
    std::error_code error;
    const bool made = !fs::exists(outDir, error);
    if (made && !fs::create_directories(outDir, error))
        return outDir + ": cannot make the folder";
    // Temporary names in the folder itself, so the final renames stay on one file system and a
    // failure before them leaves nothing behind.
    std::vector<fs::path> temporaries;
    const auto undo = [&] {
        for (const fs::path& path : temporaries)
            fs::remove(path, error);
        if (made)
            fs::remove(outDir, error);
    };
    for (int face = 0; face < FACE_COUNT; ++face) {
        const fs::path temporary = fs::path(outDir) / ("." + std::string(SKY_FACES[face].fileName) + ".import-" + std::to_string(getpid()));
        temporaries.push_back(temporary);
        if (!writeBmp24(faces[static_cast<size_t>(face)].picture, temporary.string())) {
            undo();
            return temporary.string() + ": cannot write";
        }
    }
    for (int face = 0; face < FACE_COUNT; ++face) {
        fs::rename(temporaries[static_cast<size_t>(face)], fs::path(outDir) / SKY_FACES[face].fileName, error);
        if (error) {
            temporaries.erase(temporaries.begin(), temporaries.begin() + face);
            undo();
            return (fs::path(outDir) / SKY_FACES[face].fileName).string() + ": cannot rename into place";
        }
    }
    return {};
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
    if (options.layout == ImportLayout::Folder && !folder) {
        result.error = source + ": not a folder, and --layout folder takes one";
        return result;
    }
    if (folder && options.layout != ImportLayout::Detect && options.layout != ImportLayout::Folder) {
        result.error = source + ": a folder, and --layout cross or equirect takes one picture";
        return result;
    }
    if (fs::exists(outDir, error) && !fs::is_directory(outDir, error)) {
        result.error = outDir + ": not a folder";
        return result;
    }
    const std::vector<std::string> present = faceFilesIn(outDir);
    if (!present.empty() && !options.force) {
        std::string names;
        for (const std::string& name : present)
            names += (names.empty() ? "" : " ") + name;
        result.error = outDir + ": already holds " + names + " (--force replaces them)";
        return result;
    }
    Faces faces;
    result.error = folder ? importFolder(source, options, faces) : importPicture(source, options, faces);
    if (!result.error.empty())
        return result;
    // Only names can put a face in the wrong place: a cross or a panorama places every face itself.
    // Without --fit the seams are only reported, so they are judged while the faces are written.
    std::thread judge;
    if (folder && !options.fit) {
        try {
            judge = std::thread([&] { result.seamLines = judgeAndFit(faces, false); });
        } catch (const std::system_error&) {
            // no thread to be had: judged below, before writing
        }
    }
    if (folder && !judge.joinable())
        result.seamLines = judgeAndFit(faces, options.fit);
    result.error = writeAll(outDir, faces);
    if (judge.joinable())
        judge.join();
    if (!result.error.empty())
        return result;
    for (int face = 0; face < FACE_COUNT; ++face) {
        const ImportedFace& imported = faces[static_cast<size_t>(face)];
        result.lines.push_back(statusLine(SKY_FACES[face].name, SKY_FACES[face].fileName, "from " + imported.source + ": " + imported.done));
    }
    return result;
}

