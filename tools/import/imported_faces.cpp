#include "import/imported_faces.h"

#include "resampling/cube_enlarge.h"
#include "resampling/resize.h"

#include <utility>

namespace {

void addPart(std::string& text, const std::string& part)
{
    if (!part.empty())
        text += (text.empty() ? "" : ", ") + part;
}

}  // namespace

Picture placedFace(Picture picture, Orientation orientation)
{
    Picture placed = oriented(std::move(picture), orientation);
    // A face already the viewer's size goes on as it is: resizing it would only copy it.
    const bool faceSized = placed.width == FACE_SIZE && placed.height == FACE_SIZE;
    return placed.width < FACE_SIZE || faceSized ? placed : resized(placed, FACE_SIZE, FACE_SIZE);
}

void enlargeSmallFaces(Faces& faces)
{
    const int32_t size = faces[0].picture.width;
    bool allOneSize = size < FACE_SIZE;
    for (const ImportedFace& face : faces)
        allOneSize = allOneSize && face.picture.width == size && face.picture.height == size;
    if (allOneSize) {
        std::array<Picture, FACE_COUNT> small;
        for (size_t face = 0; face < FACE_COUNT; ++face)
            small[face] = std::move(faces[face].picture);
        std::array<Picture, FACE_COUNT> enlarged = enlargedOnCube(small, FACE_SIZE);
        for (size_t face = 0; face < FACE_COUNT; ++face)
            faces[face].picture = std::move(enlarged[face]);
        return;
    }
    // Faces of several sizes have no one grid to share across their edges.
    for (ImportedFace& face : faces)
        if (face.picture.width < FACE_SIZE)
            face.picture = resized(face.picture, FACE_SIZE, FACE_SIZE);
}

std::string doneText(Orientation orientation, int32_t width, int32_t height, const std::string& note)
{
    std::string done = orientationName(orientation);
    if (width != height)
        addPart(done, "not square (" + sizeText(width, height) + "), resized");
    else if (width > FACE_SIZE)
        addPart(done, "reduced from " + sizeText(width, height));
    else if (width < FACE_SIZE)
        addPart(done, "enlarged from " + sizeText(width, height));
    addPart(done, note);
    return done.empty() ? "copied" : done;
}

int32_t fileWidthOf(const PictureRead& read) { return read.fileWidth > 0 ? read.fileWidth : read.picture.width; }
int32_t fileHeightOf(const PictureRead& read) { return read.fileHeight > 0 ? read.fileHeight : read.picture.height; }
