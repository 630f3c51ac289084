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

// Reads one face file and places it on its face, reduced to faceSize when one is asked for; the
// reason it cannot, or nothing.
std::string readFaceFile(const std::string& folder, const FamilyFile& file, const ReadOptions& readOptions, int32_t faceSize,
                         ReadFace& face)
{
    const std::string path = (fs::path(folder) / file.fileName).string();
    PictureRead read = readPicture(path, readOptions);
    if (!read.error.empty())
        return path + ": " + read.error;
    const int32_t width = fileWidthOf(read);
    const int32_t height = fileHeightOf(read);
    if (!nearlySquare(width, height) || !nearlySquare(read.picture.width, read.picture.height))
        return path + ": not square (" + sizeText(width, height) + "), so not a cube face";
    FaceRecord& record = face.record;
    record.origin = FaceOrigin::File;
    record.file = file.fileName;
    record.widthBefore = width;
    record.heightBefore = height;
    recordRead(read, record);
    record.placed = file.placement.orientation;
    face.picture = oriented(std::move(read.picture), file.placement.orientation);
    if (faceSize > 0)
        reduceFace(face, faceSize);
    return {};
}

}  // namespace

std::string readFolder(const std::string& folder, const SourceRequest& request, ReadFaces& faces, FolderFiles& files)
{
    std::vector<std::string>& names = files.names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            names.push_back(entry.path().filename().string());
    if (error)
        return folder + ": cannot list the folder";
    std::sort(names.begin(), names.end());
    files.prefix = request.prefix;
    files.match = matchFamily(names, request.family, request.prefix);
    const FamilyMatch& match = files.match;
    if (!match.error.empty())
        return folder + ": " + match.error;
    ReadOptions readOptions;
    readOptions.exposure = request.exposure;
    // A JPEG face larger than the one asked for may decode straight to nearly its size.
    readOptions.minWidth = request.faceSize;
    readOptions.minHeight = request.faceSize;
    // Each face is read and placed on its own, so the six share the cores: decoding dominates,
    // and one picture's decoder runs on one thread. Which face failed first, in face order, is
    // what is reported, whichever thread met it.
    std::array<std::string, FACE_COUNT> errors;
    std::atomic<int> next{0};
    runOnCores([&] {
        for (int face; (face = next++) < FACE_COUNT;) {
            const size_t at = static_cast<size_t>(face);
            errors[at] = readFaceFile(folder, match.files[at], readOptions, request.faceSize, faces[at]);
        }
    });
    for (const std::string& failed : errors)
        if (!failed.empty())
            return failed;
    if (request.faceSize == 0) {
        // The sky's own size is its largest face's, known once all six are read.
        int32_t size = 0;
        for (const ReadFace& face : faces)
            size = std::max({size, face.picture.width, face.picture.height});
        for (ReadFace& face : faces)
            reduceFace(face, size);
    }
    enlargeSmallFaces(faces, request.faceSize);
    return {};
}
