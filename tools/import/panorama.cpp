#include "import/imported_faces.h"

#include "layouts/shapes.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Faces a quarter of the panorama's width keep its detail at their centres.
int32_t faceSizeFor(int32_t panoramaWidth, int32_t faceSize) { return faceSize > 0 ? faceSize : std::max(1, panoramaWidth / 4); }

}  // namespace

std::function<void(const Picture&, int32_t)> followPanoramaRows(SourceLayout layout, int32_t faceSize, PanoramaSamplingHandle& sampling)
{
    // A panorama is sampled as its rows arrive (PNG and JPEG report them), on the other cores:
    // the faces' upper rows are done before the decoder reaches the lower ones. Detection goes by
    // the decoded shape here, as that is what the sampling reads; a panorama decoded at full size
    // gives faces of its own size.
    return [layout, faceSize, &sampling](const Picture& picture, int32_t rowsFinal) {
        if (rowsFinal == ROWS_ABANDONED) {
            sampling.reset();
            return;
        }
        const bool panorama = layout == SourceLayout::Equirect ||
                              (layout == SourceLayout::Detect && isPanoramaShape(picture.width, picture.height));
        if (rowsFinal == 0 && panorama)
            sampling = startPanoramaSampling(picture, faceSizeFor(picture.width, faceSize));
        if (sampling)
            panoramaRowsFinal(*sampling, rowsFinal);
    };
}

void readPanorama(const std::string& path, const PictureRead& read, PanoramaSampling* sampling, int32_t faceSize, ReadFaces& faces)
{
    const int32_t size = faceSizeFor(fileWidthOf(read), faceSize);
    std::array<Picture, FACE_COUNT> sampled = sampling != nullptr ? finishPanoramaSampling(*sampling) : facesFromPanorama(read.picture, size);
    for (int face = 0; face < FACE_COUNT; ++face) {
        ReadFace& readFace = faces[static_cast<size_t>(face)];
        readFace.picture = std::move(sampled[static_cast<size_t>(face)]);
        FaceRecord& record = readFace.record;
        record.origin = FaceOrigin::Panorama;
        record.file = fs::path(path).filename().string();
        record.widthBefore = fileWidthOf(read);
        record.heightBefore = fileHeightOf(read);
        recordRead(read, record);
        record.resize = Resize::Sampled;
        record.size = readFace.picture.width;
    }
}
