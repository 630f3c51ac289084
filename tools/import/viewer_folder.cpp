/*
 * Loads the viewer's six face files by their SKY_FACES names through loadFace. The picture is kept
 * even when a face did not load whole, and a status line is added for that face. Each record gives
 * FACE_SIZE as its size, whatever the file's own size.
 */
#include "import/imported_faces.h"

#include "decoders/face_load.h"

#include <filesystem>
#include <utility>

void readViewerFolder(const std::string& folder, ReadFaces& faces, std::vector<std::string>& faceProblems)
{
    for (int face = 0; face < FACE_COUNT; ++face) {
        const SkyFaceName& names = SKY_FACES[face];
        FaceLoad load = loadFace((std::filesystem::path(folder) / names.fileName).string());
        if (!load.whole)
            faceProblems.push_back(statusLine(names.name, names.fileName, load.status));
        ReadFace& read = faces[static_cast<size_t>(face)];
        read.picture = std::move(load.picture);
        read.record.file = names.fileName;
        // What the viewer shows is the face: its file's own size is check's to tell.
        read.record.widthBefore = FACE_SIZE;
        read.record.heightBefore = FACE_SIZE;
        read.record.size = FACE_SIZE;
    }
}
