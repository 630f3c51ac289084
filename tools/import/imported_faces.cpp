/*
 * Sizes imported faces and fills their records. recordRead copies what the reader reports into a
 * record, and the fileWidthOf/fileHeightOf pair give the file's own size even when it was decoded
 * smaller. reduceFace shrinks one face that is larger than the size. enlargeSmallFaces runs once
 * all six are read and brings smaller faces up to size, together across the cube when they share
 * one square size.
 */
#include "import/imported_faces.h"

#include "resampling/cube_enlarge.h"
#include "resampling/resize.h"

#include <algorithm>
#include <utility>

void recordRead(const PictureRead& read, FaceRecord& record)
{
    record.decodedAt = read.decodedAt;
    record.readNotes = read.notes;
    record.readWarnings = read.warnings;
}

void reduceFace(ReadFace& face, int32_t size)
{
    // A face already the size goes on as it is: resizing it would only copy it.
    if (face.picture.width > size || face.picture.height > size)
        face.picture = resized(face.picture, size, size);
    FaceRecord& record = face.record;
    // A non-square file counts as Squared only when it came out exactly size x size. At size 1024,
    // 1030 x 1020 is resized and counts as Squared; 1024 x 1020 is left alone here and squared by
    // enlargeSmallFaces.
    if (record.widthBefore != record.heightBefore) {
        if (face.picture.width == size && face.picture.height == size)
            record.resize = Resize::Squared;
    } else if (record.widthBefore > size) {
        // Reduced is set even when scaled decoding already brought the picture to size and no
        // resize ran.
        record.resize = Resize::Reduced;  // by the decoder's scaling, by area, or both
    }
    record.size = face.picture.width;
}

void enlargeSmallFaces(ReadFaces& faces, int32_t size)
{
    // With size 0 the target is the largest side among the six faces.
    if (size == 0)
        for (const ReadFace& face : faces)
            size = std::max({size, face.picture.width, face.picture.height});
    const int32_t small = faces[0].picture.width;
    // This starts false when the first face is already at size. Then every face is square and the
    // same width as faces[0] before they are enlarged together, for example six 512 faces going to
    // 1024.
    bool allOneSize = small < size;
    for (const ReadFace& face : faces)
        allOneSize = allOneSize && face.picture.width == small && face.picture.height == small;
    if (allOneSize) {
        std::array<Picture, FACE_COUNT> pictures;
        for (size_t face = 0; face < FACE_COUNT; ++face)
            pictures[face] = std::move(faces[face].picture);
        std::array<Picture, FACE_COUNT> enlarged = enlargedOnCube(pictures, size);
        for (size_t face = 0; face < FACE_COUNT; ++face) {
            faces[face].picture = std::move(enlarged[face]);
            faces[face].record.resize = Resize::EnlargedOnCube;
        }
    } else {
        // Faces of several sizes have no one grid to share across their edges.
        for (ReadFace& face : faces)
            if (face.picture.width < size || face.picture.height < size) {
                face.picture = resized(face.picture, size, size);
                // A face is taken up to size x size when either side falls short; a larger face is
                // not reduced here.
                face.record.resize = face.record.widthBefore == face.record.heightBefore ? Resize::Enlarged : Resize::Squared;
            }
    }
    // Every resize here makes the picture size x size, so the width stands for the face's size.
    for (ReadFace& face : faces)
        face.record.size = face.picture.width;
}

int32_t fileWidthOf(const PictureRead& read) { return read.fileWidth > 0 ? read.fileWidth : read.picture.width; }
int32_t fileHeightOf(const PictureRead& read) { return read.fileHeight > 0 ? read.fileHeight : read.picture.height; }
