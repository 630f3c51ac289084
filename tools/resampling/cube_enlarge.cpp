#include "resampling/cube_enlarge.h"

#include "resampling/parallel.h"
#include "resampling/pixel_math.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Face f widened by a texel all round: the ring holds the texels across each edge. A corner of
// the ring, where three faces meet and none lies across both edges, is the mean of the two ring
// texels beside it.
Picture ringed(const std::array<Picture, FACE_COUNT>& faces, int face)
{
    const Picture& own = faces[static_cast<size_t>(face)];
    const int32_t n = own.width;
    Picture out = makePicture(n + 2, n + 2, 0);
    for (int32_t y = 0; y < n; ++y)
        std::copy_n(own.rgb.begin() + static_cast<std::ptrdiff_t>(byteIndex(n, 0, y)), static_cast<size_t>(n) * 3,
                    out.rgb.begin() + static_cast<std::ptrdiff_t>(byteIndex(n + 2, 1, y + 1)));
    // The ray through the middle of a ring texel, on the face's plane half a texel past its edge,
    // meets the neighbouring face at the middle of the texel next to the edge.
    const auto across = [&](int32_t x, int32_t y) {
        const FaceHit hit = faceHit(cubePoint(static_cast<SkyFace>(face), (x + 0.5) / n, 1 - (y + 0.5) / n));
        const int32_t s = std::clamp(static_cast<int32_t>(std::floor(hit.s * n)), 0, n - 1);
        const int32_t t = std::clamp(static_cast<int32_t>(std::floor((1 - hit.t) * n)), 0, n - 1);
        return pictureAt(faces[static_cast<size_t>(hit.face)], s, t);
    };
    for (int32_t i = 0; i < n; ++i) {
        setPictureAt(out, i + 1, 0, across(i, -1));
        setPictureAt(out, i + 1, n + 1, across(i, n));
        setPictureAt(out, 0, i + 1, across(-1, i));
        setPictureAt(out, n + 1, i + 1, across(n, i));
    }
    const auto mean = [](uint32_t a, uint32_t b) {
        uint32_t m = 0;
        for (int shift = 16; shift >= 0; shift -= 8)
            m |= (((a >> shift & 0xFF) + (b >> shift & 0xFF) + 1) / 2) << shift;
        return m;
    };
    for (const int32_t x : {0, n + 1})
        for (const int32_t y : {0, n + 1})
            setPictureAt(out, x, y, mean(pictureAt(out, x == 0 ? 1 : n, y), pictureAt(out, x, y == 0 ? 1 : n)));
    return out;
}

// Where output pixel o of size takes from the ringed picture of n + 2: the two texels either
// side of its centre, and the second's weight.
struct Tap {
    int32_t index;
    float fraction;
};

std::vector<Tap> taps(int32_t n, int32_t size)
{
    std::vector<Tap> out(static_cast<size_t>(size));
    const double ratio = static_cast<double>(n) / size;
    for (int32_t o = 0; o < size; ++o) {
        // Pixel centres line up: the output's centre o + 0.5 lies at (o + 0.5) * ratio, one
        // further in for the ring.
        const double centre = (o + 0.5) * ratio - 0.5 + 1;
        const double below = std::floor(centre);
        out[static_cast<size_t>(o)] = {static_cast<int32_t>(below), static_cast<float>(centre - below)};
    }
    return out;
}

// The count levels of upper and lower mixed, fraction of each from lower, and rounded. Mixes of
// levels stay within [0, 255], so rounding needs no clamp, and sixteen go at a time.
void mixRows(const float* upper, const float* lower, float fraction, size_t count, uint8_t* to)
{
    const float keep = 1 - fraction;
    size_t i = 0;
#ifdef __SSE2__
    const __m128 keepLanes = _mm_set1_ps(keep), fractionLanes = _mm_set1_ps(fraction), half = _mm_set1_ps(0.5f);
    const auto mixed = [&](size_t at) {
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(keepLanes, _mm_loadu_ps(upper + at)), _mm_mul_ps(fractionLanes, _mm_loadu_ps(lower + at))), half);
        return _mm_cvttps_epi32(sum);
    };
    for (; i + 16 <= count; i += 16) {
        const __m128i low = _mm_packs_epi32(mixed(i), mixed(i + 4));
        const __m128i high = _mm_packs_epi32(mixed(i + 8), mixed(i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i)
        to[i] = static_cast<uint8_t>(keep * upper[i] + fraction * lower[i] + 0.5f);
}

}  // namespace

std::array<Picture, FACE_COUNT> enlargedOnCube(const std::array<Picture, FACE_COUNT>& faces, int32_t size)
{
    const int32_t n = faces[0].width;
    const std::vector<Tap> along = taps(n, size);
    const size_t outRow = static_cast<size_t>(size) * 3;
    std::array<Picture, FACE_COUNT> out;
    std::atomic<int> next{0};
    runOnCores([&] {
        // Across first, each ringed row once; then each output row is two of those rows mixed,
        // one run along the whole row.
        std::vector<float> wide(static_cast<size_t>(n + 2) * outRow);
        std::vector<float> levels(static_cast<size_t>(n + 2) * 3);
        for (int face; (face = next.fetch_add(1)) < FACE_COUNT;) {
            const Picture source = ringed(faces, face);
            for (int32_t y = 0; y < n + 2; ++y) {
                // The row's levels as floats once, not twice for every output pixel.
                std::copy_n(source.rgb.data() + byteIndex(n + 2, 0, y), levels.size(), levels.begin());
                float* to = wide.data() + static_cast<size_t>(y) * outRow;
                for (int32_t x = 0; x < size; ++x, to += 3) {
                    const Tap& across = along[static_cast<size_t>(x)];
                    const float* left = levels.data() + static_cast<size_t>(across.index) * 3;
                    for (size_t c = 0; c < 3; ++c)
                        to[c] = (1 - across.fraction) * left[c] + across.fraction * left[3 + c];
                }
            }
            Picture enlarged = unfilledPicture(size, size);  // every row is mixed below
            for (int32_t y = 0; y < size; ++y) {
                const Tap& down = along[static_cast<size_t>(y)];
                const float* upper = wide.data() + static_cast<size_t>(down.index) * outRow;
                mixRows(upper, upper + outRow, down.fraction, outRow, enlarged.rgb.data() + byteIndex(size, 0, y));
            }
            out[static_cast<size_t>(face)] = std::move(enlarged);
        }
    });
    return out;
}
