#include "import/imported_faces.h"

#include "layouts/shapes.h"

namespace {

// "4:3 (a 4 x 3 cross), 3:4 (...), ... or 2:1 (an equirectangular panorama)"
std::string acceptedShapes()
{
    std::string shapes;
    for (const CellLayout& layout : cellLayouts())
        shapes += (shapes.empty() ? "" : ", ") + proportionsOf(layout) + " (" + layout.what + ")";
    return shapes + " or 2:1 (an equirectangular panorama)";
}

}  // namespace

std::string importPicture(const std::string& path, const ImportOptions& options, Faces& faces)
{
    ReadOptions readOptions;
    readOptions.exposure = options.exposure;
    // A panorama shows a face all it can at panoramaWidthFor(FACE_SIZE) columns (a cross needs
    // fewer), so a larger JPEG may decode at 1/2, 1/4 or 1/8 and save most of its decoding.
    readOptions.minWidth = panoramaWidthFor(FACE_SIZE);
    // Declared before the sampling, so that on every way out the sampling's threads stop before
    // the pixels they read are freed.
    PictureRead read;
    PanoramaSamplingHandle sampling;
    readOptions.onRows = followPanoramaRows(options.layout, sampling);
    read = readPicture(path, readOptions);
    if (!read.error.empty())
        return path + ": " + read.error;
    const int32_t width = fileWidthOf(read);
    const int32_t height = fileHeightOf(read);
    ImportLayout layout = options.layout;
    const CellLayout* cells = options.cells;
    if (layout == ImportLayout::Detect) {
        cells = cellLayoutShaped(width, height);
        if (cells != nullptr)
            layout = ImportLayout::Cells;
        else if (isPanoramaShape(width, height))
            layout = ImportLayout::Equirect;
        else
            return path + ": " + sizeText(width, height) + " is none of the shapes a sky box comes in: " + acceptedShapes();
    }
    if (layout == ImportLayout::Cells)
        return importCells(path, read, readOptions, *cells, faces);
    importPanorama(path, read, sampling.get(), faces);
    return {};
}
