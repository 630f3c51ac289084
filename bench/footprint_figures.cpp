// How far the faces sampled from a full-size panorama lie from the ideal means over their
// footprints (8 x 8 points a texel), face by face: a 4096 x 2048 PNG and an 8192 x 4096 JPEG
// decoded at 1/2, as skyface import reads them, on the photographic-like test panorama; and, for
// the floor a half-size decode sets, the full-size decode averaged 2 x 2 and sampled the same way.
// Then an 8192 x 4096 PNG into faces of a quarter of its width, 2048, as skyface convert samples
// it by default. Prints figures; times nothing. Takes a few minutes.
#include "decoders/picture_read.h"
#include "resampling/panorama_sampling.h"
#include "resampling/resize.h"
#include "test_sky/photographic_sky.h"

#include "support/picture_compare.h"
#include "support/picture_writers.h"

#include <cstdio>
#include <cstdlib>

namespace {

void report(const char* title, const Picture& full, const Picture& decoded, int32_t size)
{
    const std::array<Picture, FACE_COUNT> ideal = footprintMeans(full, size);
    const std::array<Picture, FACE_COUNT> sampled = facesFromPanorama(decoded, size);
    double total = 0, worst = 0;
    std::printf("%s:", title);
    for (size_t face = 0; face < FACE_COUNT; ++face) {
        const double off = meanDifference(sampled[face], ideal[face]);
        std::printf(" %s %.3f", SKY_FACES[face].name, off);
        total += off;
        worst = std::max(worst, off);
    }
    std::printf("; %.3f on average, %.3f on the worst face (levels of 255)\n", total / static_cast<double>(FACE_COUNT), worst);
}

}  // namespace

int main()
{
    constexpr int32_t SIZE = 512;
    const Picture png = photographicPanorama(4096);
    report("4096 x 2048 PNG", png, png, SIZE);
    const std::vector<uint8_t> bytes = encodeJpeg(photographicPanorama(8192), 95);
    const Picture full = readPictureFromMemory(bytes.data(), bytes.size()).picture;
    ReadOptions scaled;
    scaled.minWidth = panoramaWidthFor(SIZE);
    const Picture half = readPictureFromMemory(bytes.data(), bytes.size(), scaled).picture;
    report("8192 x 4096 JPEG decoded at 1/2", full, half, SIZE);
    // What the half-size decode cannot hold: each 2 x 2 block of the full-size decode as its mean.
    report("its full-size decode averaged 2 x 2", full, resized(full, full.width / 2, full.height / 2), SIZE);
    const Picture large = photographicPanorama(8192);
    report("8192 x 4096 PNG into 2048 faces", large, large, large.width / 4);
    return EXIT_SUCCESS;
}
