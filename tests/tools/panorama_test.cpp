// Faces sampled from an equirectangular panorama, held to the ideal: each texel the mean of the
// panorama over its footprint, worked out by brute force on a photographic-like panorama painted
// here, for a lossless panorama and for a JPEG decoded at half size, face by face.
#include "decoders/picture_read.h"
#include "resampling/panorama_sampling.h"
#include "resampling/resize.h"
#include "test_sky/photographic_sky.h"

#include "support/picture_compare.h"
#include "support/picture_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct FootprintCase {
    const char* title;
    int32_t fileWidth;     // the panorama as written
    int32_t decodedWidth;  // as the importer decodes it
    bool jpeg;
    double mostMean;       // over the six faces
    double mostOnAFace;
    int32_t faceSize;
};

// A JPEG decoded at half size has lost what its full-size decode holds within each 2 x 2 block:
// on this panorama (hard field edges, stars a pixel or two across) even the exact 2 x 2 means of
// the full-size decode, sampled the same way, land about 0.29 levels off on average and 0.48 on
// the up face. The limits for it sit just above that floor, and each face must come within a
// hair of the floor itself: the decoder's averaging is not filtered again.
// Faces of 128 are those whose every texel panoramaWidthFor(128) columns show, as import samples
// them; faces of a quarter of the width are those convert samples a panorama into by default,
// where the panorama is sparser than the faces near their corners.
const FootprintCase FOOTPRINT_CASES[] = {
    {"PNG", 1024, 1024, false, 0.10, 0.20, 128},
    {"JPEG decoded at 1/2", 2048, 1024, true, 0.31, 0.50, 128},
    {"PNG into faces a quarter of its width", 1024, 1024, false, 0.10, 0.20, 256},
};

TEST(PanoramaFootprints, EachFaceComesWithinItsLimitOfTheIdealMeans)
{
    for (const FootprintCase& c : FOOTPRINT_CASES) {
        SCOPED_TRACE(c.title);
        const int32_t SIZE = c.faceSize;
        const Picture painted = photographicPanorama(c.fileWidth);
        // The ideal is that of the full-size picture as decoded; the importer sees it as decoded
        // at the size it asks for.
        Picture full = painted, decoded = painted;
        std::array<Picture, FACE_COUNT> floor;
        if (c.jpeg) {
            const std::vector<uint8_t> bytes = encodeJpeg(painted, 95);
            full = readPictureFromMemory(bytes.data(), bytes.size()).picture;
            ReadOptions scaled;
            scaled.minWidth = c.decodedWidth;
            decoded = readPictureFromMemory(bytes.data(), bytes.size(), scaled).picture;
            floor = facesFromPanorama(resized(full, full.width / 2, full.height / 2), SIZE);
        }
        ASSERT_EQ(decoded.width, c.decodedWidth);
        const std::array<Picture, FACE_COUNT> ideal = footprintMeans(full, SIZE);
        const std::array<Picture, FACE_COUNT> sampled = facesFromPanorama(decoded, SIZE);
        double total = 0, worst = 0;
        for (int face = 0; face < FACE_COUNT; ++face) {
            const double off = meanDifference(sampled[static_cast<size_t>(face)], ideal[static_cast<size_t>(face)]);
            std::printf("%s, %s: %.3f levels of 255 off the ideal\n", c.title, SKY_FACES[face].name, off);
            EXPECT_LE(off, c.mostOnAFace) << SKY_FACES[face].name;
            if (c.jpeg) {
                EXPECT_LE(off, meanDifference(floor[static_cast<size_t>(face)], ideal[static_cast<size_t>(face)]) + 0.02) << SKY_FACES[face].name;
            }
            total += off;
            worst = std::max(worst, off);
        }
        std::printf("%s: %.3f on average, %.3f on the worst face\n", c.title, total / static_cast<double>(FACE_COUNT), worst);
        EXPECT_LE(total / static_cast<double>(FACE_COUNT), c.mostMean);
    }
}

}  // namespace
