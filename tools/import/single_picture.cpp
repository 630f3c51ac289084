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

std::string readSinglePicture(const std::string& path, const SourceRequest& request, ReadFaces& faces)
{
    ReadOptions readOptions;
    readOptions.exposure = request.exposure;
    // A panorama shows a face all it can at panoramaWidthFor(faceSize) columns (a cross needs
    // fewer), so a larger JPEG may decode at 1/2, 1/4 or 1/8 and save most of its decoding. Faces
    // of the source's own size need every pixel.
    readOptions.minWidth = request.faceSize > 0 ? panoramaWidthFor(request.faceSize) : 0;
    // Declared before the sampling, so that on every way out the sampling's threads stop before
    // the pixels they read are freed.
    PictureRead read;
    PanoramaSamplingHandle sampling;
    readOptions.onRows = followPanoramaRows(request.layout, request.faceSize, sampling);
    read = readPicture(path, readOptions);
    if (!read.error.empty())
        return path + ": " + read.error;
    const int32_t width = fileWidthOf(read);
    const int32_t height = fileHeightOf(read);
    SourceLayout layout = request.layout;
    const CellLayout* cells = request.cells;
    if (layout == SourceLayout::Detect) {
        cells = cellLayoutShaped(width, height);
        if (cells != nullptr)
            layout = SourceLayout::Cells;
        else if (isPanoramaShape(width, height))
            layout = SourceLayout::Equirect;
        else
            return path + ": " + sizeText(width, height) + " is none of the shapes a sky box comes in: " + acceptedShapes();
    }
    if (layout == SourceLayout::Cells)
        return readCells(path, read, readOptions, *cells, request.faceSize, faces);
    readPanorama(path, read, sampling.get(), request.faceSize, faces);
    return {};
}
