#include "import/imported_faces.h"

#include "layouts/shapes.h"

#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

std::function<void(const Picture&, int32_t)> followPanoramaRows(ImportLayout layout, PanoramaSamplingHandle& sampling)
{
    // A panorama is sampled as its rows arrive (PNG and JPEG report them), on the other cores:
    // the faces' upper rows are done before the decoder reaches the lower ones. Detection goes by
    // the decoded shape here, as that is what the sampling reads.
    return [layout, &sampling](const Picture& picture, int32_t rowsFinal) {
        if (rowsFinal == ROWS_ABANDONED) {
            sampling.reset();
            return;
        }
        const bool panorama = layout == ImportLayout::Equirect ||
                              (layout == ImportLayout::Detect && isPanoramaShape(picture.width, picture.height));
        if (rowsFinal == 0 && panorama)
            sampling = startPanoramaSampling(picture, FACE_SIZE);
        if (sampling)
            panoramaRowsFinal(*sampling, rowsFinal);
    };
}

void importPanorama(const std::string& path, const PictureRead& read, PanoramaSampling* sampling, Faces& faces)
{
    std::array<Picture, FACE_COUNT> sampled = sampling != nullptr ? finishPanoramaSampling(*sampling) : facesFromPanorama(read.picture, FACE_SIZE);
    std::string done = "sampled from the panorama (" + sizeText(fileWidthOf(read), fileHeightOf(read));
    if (!read.note.empty())
        done += ", " + read.note;
    for (int face = 0; face < FACE_COUNT; ++face) {
        ImportedFace& imported = faces[static_cast<size_t>(face)];
        imported.picture = std::move(sampled[static_cast<size_t>(face)]);
        imported.source = fs::path(path).filename().string();
        imported.done = done + ")";
        imported.toneMapped = read.toneMapped;
    }
}
