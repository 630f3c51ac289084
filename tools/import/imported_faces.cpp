#include "import/imported_faces.h"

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
    return resized(oriented(std::move(picture), orientation), FACE_SIZE, FACE_SIZE);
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
