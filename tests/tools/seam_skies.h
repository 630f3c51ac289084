#pragma once
// Skies made here for the seam tests, each coloured by direction so it joins by construction: the
// kinds real sky boxes come in (clouds, flat ground under textured sides, a gradient by height
// alone, stars, flat colour, rock), the ways a face comes out of a resampler or an encoder (sharp,
// nearest, bilinear or area resampled, softened, halved and enlarged back, JPEG), and the faults a
// careless export makes (a face turned, mirrored, two swapped), written out here rather than
// borrowed from the tool.
#include "cube/cube_map.h"
#include "decoders/picture_read.h"
#include "picture/picture.h"
#include "sky/cube.h"
#include "support/picture_writers.h"
#include "test_sky/value_noise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Faces = std::array<Picture, FACE_COUNT>;

// ---- skies by direction ----------------------------------------------------------------------

inline uint32_t rgb(double r, double g, double b)
{
    const auto channel = [](double value) { return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

using SkyByDirection = std::function<uint32_t(const Vec3& unit)>;

// Each texel coloured by the direction through its centre; the faces painted side by side.
inline Faces paintSky(const SkyByDirection& colour, int32_t size)
{
    Faces faces;
    std::vector<std::thread> painters;
    for (int face = 0; face < FACE_COUNT; ++face)
        painters.emplace_back([&faces, &colour, size, face] {
            Picture& picture = faces[static_cast<size_t>(face)] = makePicture(size, size, 0);
            for (int32_t y = 0; y < size; ++y)
                for (int32_t x = 0; x < size; ++x)
                    setPictureAt(picture, x, y,
                                 colour(normalised(cubePoint(static_cast<SkyFace>(face), (x + 0.5) / size, 1 - (y + 0.5) / size))));
        });
    for (std::thread& painter : painters)
        painter.join();
    return faces;
}

// Blue by height, a glow round the sun, and clouds over it.
inline uint32_t cloudySkyAbove(const Vec3& d, double elevation)
{
    const double k = std::clamp(elevation / 1.5708, 0.0, 1.0);
    double r = 0.75 - 0.6 * k, g = 0.85 - 0.5 * k, b = 0.95 - 0.35 * k;
    const double sun = std::max(0.0, dot(d, normalised({0.4, 0.35, -0.85})));
    const double glow = 0.5 * std::pow(sun, 12);
    r += glow, g += 0.8 * glow, b += 0.5 * glow;
    const double cloud = std::clamp((fractal(d, 2.5, 7, 17) - 0.45) * 3, 0.0, 1.0);
    const double shade = 0.75 + 0.25 * fractal(d, 9, 4, 19);
    return rgb(r + (shade - r) * cloud, g + (shade - g) * cloud, b + (shade * 1.02 - b) * cloud);
}

// Clouds over a blue gradient, a glow round the sun, mottled ground under a rough horizon.
inline uint32_t photographicSky(const Vec3& d)
{
    const double elevation = std::asin(std::clamp(d.y, -1.0, 1.0));
    const double horizon = 0.08 * (fractal(d, 3, 4, 7) - 0.5);
    if (elevation >= horizon)
        return cloudySkyAbove(d, elevation);
    const double soil = fractal(d, 6, 7, 11);
    const double grass = fractal(d, 2, 3, 13);
    return rgb(0.25 + 0.35 * soil, 0.28 + 0.25 * grass + 0.2 * soil, 0.12 + 0.15 * soil);
}

// Mountains round the horizon under clouds, and ground of one flat colour from a little below
// the horizon down: the bottom face and the lower edges of the sides carry nothing.
inline uint32_t flatGroundSky(const Vec3& d)
{
    const double elevation = std::asin(std::clamp(d.y, -1.0, 1.0));
    if (elevation < -0.12)
        return 0x4A4438;
    const double ridge = 0.05 + 0.25 * fractal(d, 2, 5, 41);
    if (elevation < ridge) {
        const double rock = fractal(d, 12, 5, 43);
        return rgb(0.22 + 0.3 * rock, 0.2 + 0.25 * rock, 0.18 + 0.2 * rock);
    }
    return cloudySkyAbove(d, elevation);
}

// Rock: grain a few texels across over larger patches.
inline uint32_t busySky(const Vec3& d)
{
    const double grain = fractal(d, 180, 3, 23);
    const double patch = fractal(d, 8, 3, 29);
    const double v = 0.2 + 0.5 * grain + 0.3 * patch;
    return rgb(v, 0.9 * v, 0.75 * v);
}

// Black with scattered stars about a texel wide.
inline uint32_t starfield(const Vec3& d)
{
    const double n = valueNoise(400 * d, 31);
    const double star = std::clamp((n - 0.8) * 5, 0.0, 1.0);
    return rgb(star, star, 0.9 * star + 0.05);
}

inline uint32_t heightGradient(const Vec3& d) { return rgb(0.3 + 0.2 * d.y, 0.5 + 0.3 * d.y, 0.7 + 0.3 * d.y); }

inline uint32_t flatSky(const Vec3&) { return 0x4070A0; }

// ---- what resamplers and encoders leave ------------------------------------------------------

inline uint32_t channelOf(uint32_t rgbValue, int c) { return rgbValue >> (16 - 8 * c) & 0xFF; }

// Each face softened on its own, a 3 x 3 box clamped at its border, as a per-face resize or
// filter leaves it: the rows either side of an edge no longer see each other.
inline Faces softenedApart(const Faces& faces)
{
    Faces soft = faces;
    for (size_t face = 0; face < FACE_COUNT; ++face) {
        const Picture& in = faces[face];
        for (int32_t y = 0; y < in.height; ++y)
            for (int32_t x = 0; x < in.width; ++x) {
                uint32_t sum[3] = {}, count = 0;
                for (int32_t v = std::max(0, y - 1); v <= std::min(in.height - 1, y + 1); ++v)
                    for (int32_t u = std::max(0, x - 1); u <= std::min(in.width - 1, x + 1); ++u, ++count)
                        for (int c = 0; c < 3; ++c)
                            sum[c] += channelOf(pictureAt(in, u, v), c);
                setPictureAt(soft[face], x, y, sum[0] / count << 16 | sum[1] / count << 8 | sum[2] / count);
            }
    }
    return soft;
}

enum class Resampler { NEAREST, BILINEAR, AREA };

// One face to size x size: the texel whose centre is nearest, the four round the centre blended,
// or the mean over the area the output texel covers; clamped at the border, as a per-face resize.
inline Picture resampled(const Picture& in, int32_t size, Resampler how)
{
    Picture out = makePicture(size, size, 0);
    const double scale = static_cast<double>(in.width) / size;
    const auto clampAt = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, in.width - 1)); };
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            double sum[3] = {}, weight = 0;
            const auto add = [&](int32_t u, int32_t v, double w) {
                for (int c = 0; c < 3; ++c)
                    sum[c] += w * channelOf(pictureAt(in, u, v), c);
                weight += w;
            };
            const double cx = (x + 0.5) * scale - 0.5, cy = (y + 0.5) * scale - 0.5;
            if (how == Resampler::NEAREST) {
                add(clampAt(std::llround(cx)), clampAt(std::llround(cy)), 1);
            } else if (how == Resampler::BILINEAR) {
                const double fx = std::floor(cx), fy = std::floor(cy);
                for (int corner = 0; corner < 4; ++corner) {
                    const int dx = corner & 1, dy = corner >> 1;
                    add(clampAt(static_cast<int64_t>(fx) + dx), clampAt(static_cast<int64_t>(fy) + dy),
                        (dx ? cx - fx : 1 - (cx - fx)) * (dy ? cy - fy : 1 - (cy - fy)));
                }
            } else {
                const double x0 = x * scale, x1 = (x + 1) * scale, y0 = y * scale, y1 = (y + 1) * scale;
                for (auto v = static_cast<int32_t>(y0); v < std::min<double>(in.height, y1); ++v)
                    for (auto u = static_cast<int32_t>(x0); u < std::min<double>(in.width, x1); ++u)
                        add(u, v, (std::min(u + 1.0, x1) - std::max<double>(u, x0)) * (std::min(v + 1.0, y1) - std::max<double>(v, y0)));
            }
            uint32_t value = 0;
            for (int c = 0; c < 3; ++c)
                value = value << 8 | static_cast<uint32_t>(std::lround(std::clamp(sum[c] / weight, 0.0, 255.0)));
            setPictureAt(out, x, y, value);
        }
    return out;
}

inline Faces resampledFaces(const Faces& faces, int32_t size, Resampler how)
{
    Faces out;
    for (size_t face = 0; face < FACE_COUNT; ++face)
        out[face] = resampled(faces[face], size, how);
    return out;
}

// Each face JPEG-encoded at quality and decoded again.
inline Faces jpegFaces(const Faces& faces, int quality)
{
    Faces out;
    for (size_t face = 0; face < FACE_COUNT; ++face) {
        const std::vector<uint8_t> bytes = encodeJpeg(faces[face], quality);
        out[face] = readPictureFromMemory(bytes.data(), bytes.size()).picture;
    }
    return out;
}

// ---- what a careless export does to a face ---------------------------------------------------

inline Picture quarterTurnedClockwise(const Picture& picture)
{
    Picture turned = picture;
    const int32_t last = picture.width - 1;
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            setPictureAt(turned, last - y, x, pictureAt(picture, x, y));
    return turned;
}

inline Picture mirroredLeftToRight(const Picture& picture)
{
    Picture mirrored = picture;
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            setPictureAt(mirrored, picture.width - 1 - x, y, pictureAt(picture, x, y));
    return mirrored;
}

inline Picture turnedTimes(const Picture& picture, int times)
{
    Picture turned = picture;
    for (int i = 0; i < times; ++i)
        turned = quarterTurnedClockwise(turned);
    return turned;
}
