#include "import/imported_faces.h"

#include "picture/writers.h"

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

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

std::string writeFaces(const std::string& outDir, const Faces& faces)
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
