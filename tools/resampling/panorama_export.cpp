/*
 * Turns six cube faces back into one equirectangular panorama. For each output pixel,
 * panoramaFromFaces spreads a grid of directions over the pixel and looks up which face and
 * texture coordinate each direction hits. addFaceBilinear adds that face's interpolated colour
 * into a running sum, and the mean is rounded into the pixel. Sample counts grow wherever the
 * faces are denser than the panorama.
 */
#include "resampling/panorama_export.h"

#include "layouts/shapes.h"
#include "resampling/pixel_math.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A face's colour at texture coordinate (s, t), bilinear between texel centres, held at its edges.
void addFaceBilinear(const Picture& face, double s, double t, float sum[3])
{
    const int32_t n = face.width;
    // Subtracting 0.5 puts texel centres on whole numbers, so s = 0.5 with n = 4 gives fx = 1.5,
    // halfway between texels 1 and 2. t is flipped because rows count downward.
    const double fx = std::clamp(s * n - 0.5, 0.0, n - 1.0);
    const double fy = std::clamp((1 - t) * n - 0.5, 0.0, n - 1.0);
    const int32_t x0 = std::min(static_cast<int32_t>(fx), n - 1);
    const int32_t y0 = std::min(static_cast<int32_t>(fy), n - 1);
    // At the last texel x1 equals x0, so the edge colour repeats instead of reading past the face.
    const int32_t x1 = std::min(x0 + 1, n - 1);
    const int32_t y1 = std::min(y0 + 1, n - 1);
    const float ax = static_cast<float>(fx - x0);
    const float ay = static_cast<float>(fy - y0);
    const uint8_t* a = face.rgb.data() + byteIndex(n, x0, y0);
    const uint8_t* b = face.rgb.data() + byteIndex(n, x1, y0);
    const uint8_t* c = face.rgb.data() + byteIndex(n, x0, y1);
    const uint8_t* d = face.rgb.data() + byteIndex(n, x1, y1);
    for (int i = 0; i < 3; ++i) {
        const float upper = a[i] + (b[i] - a[i]) * ax;
        const float lower = c[i] + (d[i] - c[i]) * ax;
        sum[i] += upper + (lower - upper) * ay;
    }
}

}  // namespace

Picture panoramaFromFaces(const std::array<Picture, FACE_COUNT>& faces, int32_t width)
{
    const int32_t height = panoramaHeightFor(width);
    // Every face is read as n wide, the width of face 0.
    const int32_t n = faces[0].width;
    // Samples no farther apart than a face texel where the faces are densest (their corners,
    // about 1.06 n texels a radian), so a small panorama averages the faces instead of skipping.
    const double texelsPerRadian = 1.1 * n;
    // For example, n = 512 and height = 1024 give ceil(1.1 × 512 × π / 1024) = ceil(1.73) = 2
    // sub-rows per pixel.
    const int32_t rowSamples = std::max(1, static_cast<int32_t>(std::ceil(texelsPerRadian * PI / height)));
    Picture out = makePicture(width, height, 0);
    std::vector<double> sines, cosines;
    int32_t tableSamples = 0;
    for (int32_t y = 0; y < height; ++y) {
        const double rowLatitude = PI / 2 - (y + 0.5) / height * PI;
        // A pixel spans less angle across toward the poles, so fewer column samples are needed
        // there. The row's centre latitude decides the count for all its sub-rows.
        const int32_t columnSamples = std::max(1, static_cast<int32_t>(std::ceil(texelsPerRadian * std::cos(rowLatitude) * 2 * PI / width)));
        // The sine and cosine table is rebuilt only when the count changes, so rows with the same
        // count share it.
        if (columnSamples != tableSamples) {
            tableSamples = columnSamples;
            sines.clear();
            cosines.clear();
            for (int32_t i = 0; i < width * columnSamples; ++i) {
                // Longitude runs from −π to π, with 0 at the centre column.
                const double longitude = ((i + 0.5) / columnSamples / width - 0.5) * 2 * PI;
                sines.push_back(std::sin(longitude));
                cosines.push_back(std::cos(longitude));
            }
        }
        for (int32_t x = 0; x < width; ++x) {
            float sum[3] = {0, 0, 0};
            for (int32_t j = 0; j < rowSamples; ++j) {
                const double latitude = PI / 2 - (y + (j + 0.5) / rowSamples) / height * PI;
                const double across = std::cos(latitude);
                for (int32_t k = 0; k < columnSamples; ++k) {
                    const size_t i = static_cast<size_t>(x) * static_cast<size_t>(columnSamples) + static_cast<size_t>(k);
                    const FaceHit hit = faceHit({across * sines[i], std::sin(latitude), -across * cosines[i]});
                    addFaceBilinear(faces[static_cast<size_t>(hit.face)], hit.s, hit.t, sum);
                }
            }
            // Divides by the total number of samples, giving each pixel the plain mean of its
            // samples.
            const float scale = 1.0f / static_cast<float>(rowSamples * columnSamples);
            uint8_t* to = out.rgb.data() + byteIndex(width, x, y);
            for (int c = 0; c < 3; ++c)
                to[c] = rounded(sum[c] * scale);
        }
    }
    return out;
}
