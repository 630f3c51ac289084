#include "import/imported_faces.h"

#include "cube/placement.h"
#include "layouts/cross.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string importCross(const std::string& path, const PictureRead& read, const ReadOptions& readOptions, Faces& faces)
{
    const int32_t fileWidth = fileWidthOf(read);
    const int32_t fileHeight = fileHeightOf(read);
    if (!isCrossGrid(fileWidth, fileHeight))
        return path + ": " + sizeText(fileWidth, fileHeight) + " is not a 4 x 3 cross (4:3, width divisible by 4)";
    PictureRead whole;
    const PictureRead* used = &read;
    if (!isCrossGrid(read.picture.width, read.picture.height)) {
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
