#include "import/imported_faces.h"

#include "layouts/families.h"
#include "resampling/parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A face a few pixels off square (510 x 512) is a face cropped or padded by some tool, and is
// resized to the face; further off, it is some other picture.
bool nearlySquare(int32_t width, int32_t height)
{
    constexpr int64_t MOST_OFF_SQUARE_PERCENT = 2;
    return std::abs(static_cast<int64_t>(width) - height) * 100 <= MOST_OFF_SQUARE_PERCENT * std::max(width, height);
}

// Reads one face file and places it on its face; the reason it cannot, or nothing.
std::string importFaceFile(const std::string& folder, const FamilyFile& file, const ReadOptions& readOptions, ImportedFace& imported)
{
    const std::string path = (fs::path(folder) / file.fileName).string();
    PictureRead read = readPicture(path, readOptions);
    if (!read.error.empty())
        return path + ": " + read.error;
    const int32_t width = fileWidthOf(read);
    const int32_t height = fileHeightOf(read);
    if (!nearlySquare(width, height) || !nearlySquare(read.picture.width, read.picture.height))
        return path + ": not square (" + sizeText(width, height) + "), so not a cube face";
    imported.picture = placedFace(std::move(read.picture), file.placement.orientation);
    imported.toneMapped = read.toneMapped;
    imported.source = file.fileName;
    imported.done = doneText(file.placement.orientation, width, height, read.note);
    return {};
}

}  // namespace

std::string importFolder(const std::string& folder, const ImportOptions& options, Faces& faces, FolderFiles& files)
{
    std::vector<std::string>& names = files.names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            names.push_back(entry.path().filename().string());
    if (error)
        return folder + ": cannot list the folder";
    std::sort(names.begin(), names.end());
    files.prefix = options.prefix;
    files.match = matchFamily(names, options.family, options.prefix);
    const FamilyMatch& match = files.match;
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
    runOnCores([&] {
        for (int face; (face = next++) < FACE_COUNT;) {
            const size_t at = static_cast<size_t>(face);
            errors[at] = importFaceFile(folder, match.files[at], readOptions, faces[at]);
        }
    });
    for (const std::string& failed : errors)
        if (!failed.empty())
            return failed;
    enlargeSmallFaces(faces);
    return {};
}
