/*
 * Paints a test sky as a function of direction alone and samples it three ways. photographicColour
 * normalises the direction and paints ground for directions below a small margin under the
 * horizon, sky otherwise. photographicPanorama and photographicFaces call it once per pixel
 * centre, passing each pixel's angular width so stars keep a pixel or two across. footprintMeans
 * reads a panorama back onto cube faces by averaging 8 x 8 nearest-pixel samples per texel. It
 * uses the inverse of the panorama's direction mapping, so its faces can be held against the
 * importer's.
 */
#include "test_sky/photographic_sky.h"

#include "test_sky/value_noise.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

struct Colour {
    double r, g, b;
};

// k of 0 gives a and 1 gives b; k is not clamped here.
Colour mix(const Colour& a, const Colour& b, double k) { return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k}; }

// Each channel is clamped to 0..1, scaled to 255 and rounded (0.5 gives 128), then packed as
// 0xRRGGBB with the top byte zero.
uint32_t packed(const Colour& c)
{
    const auto channel = [](double value) { return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    return channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

const Colour HAZE{0.78, 0.80, 0.82};

// Fields on a plane a unit below the eye, hard-edged, their texture finer than a pixel near the
// horizon, where the haze takes them over.
Colour ground(const Vec3& d)
{
    // reach is the distance along d to the plane y = -1: d.y = -0.5 gives reach 2. The caller
    // sends only d.y below -1e-3, so reach is positive and at most 1000.
    const double reach = 1 / -d.y;
    const Vec3 at{d.x * reach, 0, d.z * reach};
    // Fields are 3 by 2 units and alternate like a chequerboard. Flooring before the cast keeps
    // negative coordinates from folding into cell 0, and a negative odd sum gives -1 here, which
    // still counts as odd.
    const bool oddField = (static_cast<int64_t>(std::floor(at.x / 3)) + static_cast<int64_t>(std::floor(at.z / 2))) % 2 != 0;
    const double soil = fractal(at, 1.5, 3, 7);
    const Colour field = oddField ? Colour{0.45 + 0.3 * soil, 0.38 + 0.2 * soil, 0.18} : Colour{0.22, 0.42 + 0.25 * soil, 0.14 + 0.1 * soil};
    // The haze weight is 1 - exp(-reach / 40): about 0.63 at reach 40, nearing 1 towards the
    // horizon.
    return mix(field, HAZE, 1 - std::exp(-reach / 40));
}

// Day at the horizon to night overhead, clouds over the day, stars in the night a pixel or two
// across.
Colour sky(const Vec3& d, double pixelAngle)
{
    const double elevation = std::asin(std::clamp(d.y, -1.0, 1.0));
    // k is elevation as a fraction of straight up, so 0 at the horizon and 1 at the zenith.
    const double k = std::clamp(elevation / (PI / 2), 0.0, 1.0);
    // Haze blends to blue by the square root of k, then towards night blue from k = 0.45 until it
    // is full at k = 0.85.
    Colour c = mix(mix(HAZE, Colour{0.30, 0.50, 0.85}, std::sqrt(k)), Colour{0.02, 0.03, 0.10}, std::clamp((k - 0.45) * 2.5, 0.0, 1.0));
    // The noise is stretched 2.5 times along y, and its middle is ramped steeply to cloud. Clouds
    // fade with 1 - k, so none are left at the zenith.
    const double cloud = std::clamp((fractal(Vec3{d.x, 2.5 * d.y, d.z}, 3, 5, 17) - 0.5) * 4, 0.0, 1.0) * (1 - k);
    c = mix(c, Colour{0.93, 0.93, 0.95}, cloud);
    if (k > 0.4) {
        // The noise frequency grows as pixelAngle shrinks, so a star covers about the same number
        // of pixels at any resolution. Stars fade in between k = 0.4 and k = 0.65.
        const double star = std::clamp((valueNoise((0.25 / pixelAngle) * d, 31) - 0.82) * 8, 0.0, 1.0) * std::clamp((k - 0.4) * 4, 0.0, 1.0);
        c = mix(c, Colour{1, 0.97, 0.9}, star);
    }
    return c;
}

}  // namespace

uint32_t photographicColour(const Vec3& direction, double pixelAngle)
{
    const Vec3 d = normalised(direction);
    // Directions with d.y from -1e-3 upward are sky, which keeps the ground's reach bounded.
    return packed(d.y < -1e-3 ? ground(d) : sky(d, pixelAngle));
}

Picture photographicPanorama(int32_t width)
{
    // height is width / 2, floored for an odd width. Latitude runs from near +pi/2 at the top row
    // to near -pi/2, and longitude from near -pi to pi. The centre column looks along -z. Each
    // pixel is 2 pi / width radians across.
    const int32_t height = width / 2;
    Picture panorama = makePicture(width, height, 0);
    for (int32_t y = 0; y < height; ++y) {
        const double latitude = (0.5 - (y + 0.5) / height) * PI;
        for (int32_t x = 0; x < width; ++x) {
            const double longitude = ((x + 0.5) / width - 0.5) * 2 * PI;
            const Vec3 d{std::cos(latitude) * std::sin(longitude), std::sin(latitude), -std::cos(latitude) * std::cos(longitude)};
            setPictureAt(panorama, x, y, photographicColour(d, 2 * PI / width));
        }
    }
    return panorama;
}

std::array<Picture, FACE_COUNT> photographicFaces(int32_t size)
{
    std::array<Picture, FACE_COUNT> faces;
    for (int face = 0; face < FACE_COUNT; ++face) {
        Picture& picture = faces[static_cast<size_t>(face)] = makePicture(size, size, 0);
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                setPictureAt(picture, x, y, photographicColour(cubePoint(static_cast<SkyFace>(face), (x + 0.5) / size, 1 - (y + 0.5) / size), 2.0 / size));
    }
    return faces;
}

std::array<Picture, FACE_COUNT> footprintMeans(const Picture& panorama, int32_t size)
{
    // 64 samples per texel, on an even 8 x 8 grid inside it.
    constexpr int POINTS = 8;
    const int32_t w = panorama.width, h = panorama.height;
    std::array<Picture, FACE_COUNT> faces;
    for (int face = 0; face < FACE_COUNT; ++face) {
        Picture& picture = faces[static_cast<size_t>(face)] = makePicture(size, size, 0);
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x) {
                double sum[3] = {0, 0, 0};
                for (int j = 0; j < POINTS; ++j)
                    for (int i = 0; i < POINTS; ++i) {
                        const Vec3 d = cubePoint(static_cast<SkyFace>(face), (x + (i + 0.5) / POINTS) / size, 1 - (y + (j + 0.5) / POINTS) / size);
                        // The inverse of photographicPanorama's mapping: longitude from x against
                        // -z, latitude from y against the horizontal length.
                        const double longitude = std::atan2(d.x, -d.z);
                        const double latitude = std::atan2(d.y, std::hypot(d.x, d.z));
                        // Longitude pi floors to column w and latitude -pi/2 to row h. The wrap
                        // sends the column back to 0 and the clamp keeps the row at h - 1.
                        const auto column = static_cast<int32_t>(std::floor((longitude / (2 * PI) + 0.5) * w));
                        const auto row = static_cast<int32_t>(std::floor((0.5 - latitude / PI) * h));
                        const uint32_t rgb = pictureAt(panorama, (column % w + w) % w, std::clamp(row, 0, h - 1));
                        for (int c = 0; c < 3; ++c)
                            sum[c] += rgb >> (16 - 8 * c) & 0xFF;
                    }
                uint32_t mean = 0;
                for (int c = 0; c < 3; ++c)
                    mean = mean << 8 | static_cast<uint32_t>(std::floor(sum[c] / (POINTS * POINTS) + 0.5));
                setPictureAt(picture, x, y, mean);
            }
    }
    return faces;
}
