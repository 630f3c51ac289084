/*
 * Cuts a picture of six cells, laid out as a CellLayout says, into the six faces. Each face is
 * placed, recorded and reduced to the face size asked for.
 */
#include "import/imported_faces.h"

#include "cube/placement.h"
#include "layouts/cell_layouts.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string readCells(const std::string& path, const PictureRead& read, const ReadOptions& readOptions,
                      const CellLayout& layout, int32_t faceSize, ReadFaces& faces)
{
    const int32_t fileWidth = fileWidthOf(read);
    const int32_t fileHeight = fileHeightOf(read);
    // The file's own size decides whether it is this layout, before the possibly reduced decode is
    // looked at.
    if (!fitsCells(layout, fileWidth, fileHeight))
        return path + ": " + sizeText(fileWidth, fileHeight) + " is not " + layout.what + " (" + proportionsOf(layout) +
               ", width divisible by " + std::to_string(layout.columns) + ")";
    // whole is declared outside the if so that used can still point at it after the if ends.
    PictureRead whole;
    const PictureRead* used = &read;
    if (!fitsCells(layout, read.picture.width, read.picture.height)) {
        // Reduced decoding rounded the size off the cell grid: read it again at full size.
        ReadOptions full = readOptions;
        full.minWidth = fileWidth;
        full.minHeight = fileHeight;
        whole = readPicture(path, full);
        if (!whole.error.empty())
            return path + ": " + whole.error;
        used = &whole;
    }
    const Picture& picture = used->picture;
    const int32_t cell = picture.width / layout.columns;
    // The record keeps the cell's size in the file, which differs from cell when the picture was
    // decoded reduced.
    const int32_t fileCell = fileWidth / layout.columns;
    const std::string name = fs::path(path).filename().string();
    for (const PictureCell& pictureCell : layout.cells) {
        // A cell's pixel (u, v) looks along forward + u * right + v * up, v upward: rows run down.
        const FacePlacement placement = placePicture(pictureCell.forward, pictureCell.right, -1 * pictureCell.up);
        ReadFace& face = faces[static_cast<size_t>(placement.face)];
        FaceRecord& record = face.record;
        record.origin = FaceOrigin::Cell;
        record.file = name;
        record.column = pictureCell.column;
        record.row = pictureCell.row;
        record.widthBefore = fileCell;
        record.heightBefore = fileCell;
        recordRead(*used, record);
        record.placed = placement.orientation;
        face.picture = oriented(cropped(picture, pictureCell.column * cell, pictureCell.row * cell, cell, cell), placement.orientation);
        // Without a face size, each face keeps the cell's own side; enlargeSmallFaces runs once,
        // after all cells are read.
        reduceFace(face, faceSize > 0 ? faceSize : cell);
    }
    enlargeSmallFaces(faces, faceSize);
    return {};
}
