#include "import/imported_faces.h"

#include "picture/writers.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// One face file's way into place, and how far it got, so that a failure anywhere can undo it.
// All three names are in the output folder itself, so every rename stays on one file system.
struct FaceFile {
    fs::path target;     // the viewer's name
    fs::path temporary;  // the new face, written first
    fs::path backup;     // the old face, moved aside while the new one goes in
    bool written = false;    // something may be at temporary
    bool keptAside = false;  // the old face is at backup
    bool placed = false;     // the new face is at target
};

struct Writing {
    fs::path folder;
    fs::path madeFrom;  // the outermost folder made for the faces, or empty when it was there
    std::array<FaceFile, FACE_COUNT> files;
};

std::string because(const std::error_code& error) { return " (" + error.message() + ")"; }

// The folder and any missing above it, remembering the outermost made so undo takes them away.
std::string makeFolder(Writing& writing)
{
    std::error_code error;
    for (fs::path folder = writing.folder; !folder.empty() && !fs::exists(folder, error); folder = folder.parent_path()) {
        writing.madeFrom = folder;
        if (folder == folder.parent_path())
            break;
    }
    if (!writing.madeFrom.empty() && !fs::create_directories(writing.folder, error))
        return writing.folder.string() + ": cannot make the folder" + (error ? because(error) : "");
    return {};
}

std::string writeTemporaries(Writing& writing, const FacePictures& pictures)
{
    for (size_t face = 0; face < FACE_COUNT; ++face) {
        FaceFile& file = writing.files[face];
        file.written = true;
        errno = 0;
        if (!writeBmp24(pictures[face], file.temporary.string())) {
            // The writer says only that it failed; the system's reason is in errno, when it set one.
            const std::error_code error(errno, std::generic_category());
            return file.temporary.string() + ": cannot write" + (error ? because(error) : "");
        }
    }
    return {};
}

// Each new face over its name, the old file there first moved aside. A folder in the way stays:
// renaming a file over it fails, which is the reason given.
std::string placeFaces(Writing& writing)
{
    for (FaceFile& file : writing.files) {
        std::error_code error;
        const fs::file_type there = fs::symlink_status(file.target, error).type();
        if (there != fs::file_type::not_found && there != fs::file_type::directory) {
            fs::rename(file.target, file.backup, error);
            if (error)
                return file.target.string() + ": cannot move the old face aside" + because(error);
            file.keptAside = true;
        }
        fs::rename(file.temporary, file.target, error);
        if (error)
            return file.target.string() + ": cannot rename into place" + because(error);
        file.written = false;
        file.placed = true;
    }
    return {};
}

// Puts every old face back and takes away all that writing added, the folders it made included.
// An old face that cannot go back stays under its backup name, and the line returned says where.
std::string undo(const Writing& writing)
{
    std::string kept;
    std::error_code error;
    for (const FaceFile& file : writing.files) {
        if (file.keptAside) {
            fs::rename(file.backup, file.target, error);  // over the new face, if it got there
            if (error)
                kept += "; the old " + file.target.filename().string() + " is left as " + file.backup.string() + because(error);
        } else if (file.placed) {
            fs::remove(file.target, error);
        }
        if (file.written)
            fs::remove(file.temporary, error);
    }
    if (!writing.madeFrom.empty())
        for (fs::path folder = writing.folder;; folder = folder.parent_path()) {
            fs::remove(folder, error);  // only ever an empty folder
            if (folder == writing.madeFrom || folder == folder.parent_path())
                break;
        }
    return kept;
}

}  // namespace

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

std::string writeFaces(const std::string& outDir, const FacePictures& pictures)
{
    Writing writing;
    writing.folder = outDir;
    const std::string process = std::to_string(getpid());
    for (size_t face = 0; face < FACE_COUNT; ++face) {
        const std::string name = SKY_FACES[face].fileName;
        writing.files[face].target = writing.folder / name;
        writing.files[face].temporary = writing.folder / ("." + name + ".import-" + process);
        writing.files[face].backup = writing.folder / ("." + name + ".old-" + process);
    }
    std::string failed = makeFolder(writing);
    if (failed.empty())
        failed = writeTemporaries(writing, pictures);
    if (failed.empty())
        failed = placeFaces(writing);
    if (!failed.empty())
        return failed + undo(writing);
    std::error_code error;
    for (const FaceFile& file : writing.files)
        if (file.keptAside)
            fs::remove(file.backup, error);
    return {};
}
