#include "resample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

size_t byteIndex(int32_t width, int32_t x, int32_t y)
{
    return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
}

uint8_t rounded(float value)
{
    return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

Vec3 faceCentre(const FaceFrame& frame) { return frame.origin + 0.5 * frame.sAxis + 0.5 * frame.tAxis; }

// --- resizing ---------------------------------------------------------------------------------

// Which source pixels make one output pixel along one axis, and by how much.
struct Taps {
    std::vector<int32_t> start;  // per output pixel, its first entry in index and weight
    std::vector<int32_t> index;
    std::vector<float> weight;
};

Taps axisTaps(int32_t from, int32_t to)
{
    Taps taps;
    const double ratio = static_cast<double>(from) / to;
    for (int32_t o = 0; o < to; ++o) {
        taps.start.push_back(static_cast<int32_t>(taps.index.size()));
        if (from == to) {
            taps.index.push_back(o);
            taps.weight.push_back(1);
        } else if (from > to) {
            // The span [lo, hi) of source pixels this one covers; the end pixels count by the share
            // they lie inside it, so ratios like 3:2 keep every source pixel's total weight equal.
            const double lo = o * ratio;
            const double hi = (o + 1) * ratio;
            const int32_t last = std::min(from, static_cast<int32_t>(std::ceil(hi)));
            for (int32_t i = static_cast<int32_t>(std::floor(lo)); i < last; ++i) {
                const double share = std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i));
                if (share > 0) {
                    taps.index.push_back(i);
                    taps.weight.push_back(static_cast<float>(share / ratio));
                }
            }
        } else {
            // Pixel centres line up: the output's centre o + 0.5 lies at (o + 0.5) * ratio.
            const double centre = (o + 0.5) * ratio - 0.5;
            const double below = std::floor(centre);
            const float fraction = static_cast<float>(centre - below);
            const int32_t i = static_cast<int32_t>(below);
            taps.index.push_back(std::clamp(i, 0, from - 1));
            taps.weight.push_back(1 - fraction);
            taps.index.push_back(std::clamp(i + 1, 0, from - 1));
            taps.weight.push_back(fraction);
        }
    }
    taps.start.push_back(static_cast<int32_t>(taps.index.size()));
    return taps;
}

// Whole blocks of factorX x factorY: integer sums, so blocks of one colour stay that colour.
Picture blockReduced(const Picture& source, int32_t factorX, int32_t factorY)
{
    Picture small = makePicture(source.width / factorX, source.height / factorY, 0);
    const uint32_t count = static_cast<uint32_t>(factorX * factorY);
    std::vector<uint32_t> sums(static_cast<size_t>(small.width) * 3);
    for (int32_t y = 0; y < small.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int32_t dy = 0; dy < factorY; ++dy) {
            const uint8_t* from = source.rgb.data() + byteIndex(source.width, 0, y * factorY + dy);
            uint32_t* sum = sums.data();
            for (int32_t x = 0; x < small.width; ++x, sum += 3)
                for (int32_t dx = 0; dx < factorX; ++dx, from += 3) {
                    sum[0] += from[0];
                    sum[1] += from[1];
                    sum[2] += from[2];
                }
        }
        uint8_t* to = small.rgb.data() + byteIndex(small.width, 0, y);
        for (size_t i = 0; i < sums.size(); ++i)
            to[i] = static_cast<uint8_t>((sums[i] + count / 2) / count);
    }
    return small;
}

// --- the panorama -----------------------------------------------------------------------------

// A panorama position in pixels: x from the left edge (wrapping), y from the top.
struct PanoramaPoint {
    double x, y;
};

PanoramaPoint panoramaPoint(const Vec3& d, int32_t width, int32_t height)
{
    // Straight ahead at start (-z) is the centre column and turning right (+x) goes right.
    const double longitude = std::atan2(d.x, -d.z);
    const double latitude = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    return {(longitude / (2 * PI) + 0.5) * width, (0.5 - latitude / PI) * height};
}

// The panorama's colour at a point, bilinear between the four nearest pixel centres, wrapping
// across the left and right edges and holding the top and bottom rows.
void addBilinear(const Picture& panorama, double px, double py, float sum[3])
{
    const double fx = px - 0.5;
    const double fy = py - 0.5;
    const double left = std::floor(fx);
    const double top = std::floor(fy);
    const float ax = static_cast<float>(fx - left);
    const float ay = static_cast<float>(fy - top);
    const int32_t w = panorama.width;
    int32_t x0 = static_cast<int32_t>(left) % w;
    x0 += x0 < 0 ? w : 0;
    const int32_t x1 = x0 + 1 == w ? 0 : x0 + 1;
    const int32_t y0 = std::clamp(static_cast<int32_t>(top), 0, panorama.height - 1);
    const int32_t y1 = std::clamp(static_cast<int32_t>(top) + 1, 0, panorama.height - 1);
    const uint8_t* a = panorama.rgb.data() + byteIndex(w, x0, y0);
    const uint8_t* b = panorama.rgb.data() + byteIndex(w, x1, y0);
    const uint8_t* c = panorama.rgb.data() + byteIndex(w, x0, y1);
    const uint8_t* d = panorama.rgb.data() + byteIndex(w, x1, y1);
    for (int i = 0; i < 3; ++i) {
        const float upper = a[i] + (b[i] - a[i]) * ax;
        const float lower = c[i] + (d[i] - c[i]) * ax;
        sum[i] += upper + (lower - upper) * ay;
    }
}

// A texel whose corners span more longitude than this sits close to a pole, where longitude is far
// from linear across the texel: its samples are placed exactly instead of by interpolation.
constexpr double NEAR_POLE_LONGITUDE = 0.05;  // radians; linear error below 0.0003 radians elsewhere
// Around the pole itself one texel spans a quarter turn; its samples are capped at this many a side.
constexpr int32_t MOST_SAMPLES_A_SIDE = 64;

Picture faceFromPanorama(const Picture& panorama, SkyFace face, int32_t n)
{
    const FaceFrame frame = faceFrame(face);
    const int32_t w = panorama.width;
    const int32_t h = panorama.height;
    const auto direction = [&](double x, double y) {  // x, y in texels from the top-left corner
        return frame.origin + (x / n) * frame.sAxis + (1 - y / n) * frame.tAxis;
    };
    // Panorama points of every texel corner: the map is smooth, so inside a texel the samples are
    // placed by interpolating its corners, and the trigonometry runs once a corner.
    const size_t side = static_cast<size_t>(n) + 1;
    std::vector<PanoramaPoint> corners(side * side);
    std::vector<bool> atPole(side * side);
    for (int32_t y = 0; y <= n; ++y)
        for (int32_t x = 0; x <= n; ++x) {
            const Vec3 d = direction(x, y);
            const size_t i = static_cast<size_t>(y) * side + static_cast<size_t>(x);
            corners[i] = panoramaPoint(d, w, h);
            atPole[i] = d.x * d.x + d.z * d.z < 1e-18;
        }
    const double nearPole = NEAR_POLE_LONGITUDE / (2 * PI) * w;
    Picture out = makePicture(n, n, 0);
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            const size_t i = static_cast<size_t>(y) * side + static_cast<size_t>(x);
            PanoramaPoint p00 = corners[i], p10 = corners[i + 1], p01 = corners[i + side], p11 = corners[i + side + 1];
            // Corners on either side of the wrap: bring them next to the first.
            for (PanoramaPoint* p : {&p10, &p01, &p11})
                p->x += p->x - p00.x > w / 2.0 ? -w : p00.x - p->x > w / 2.0 ? w : 0;
            const auto apart = [](const PanoramaPoint& a, const PanoramaPoint& b) {
                return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
            };
            // Samples no more than a panorama pixel apart, so no pixel is skipped: bilinear samples
            // that close average every pixel the texel covers.
            int32_t along = static_cast<int32_t>(std::ceil(std::max(apart(p00, p10), apart(p01, p11))));
            int32_t down = static_cast<int32_t>(std::ceil(std::max(apart(p00, p01), apart(p10, p11))));
            const double spread = std::max({p00.x, p10.x, p01.x, p11.x}) - std::min({p00.x, p10.x, p01.x, p11.x});
            const bool exact = spread > nearPole;
            if (atPole[i] || atPole[i + 1] || atPole[i + side] || atPole[i + side + 1])
                along = down = MOST_SAMPLES_A_SIDE;
            along = std::clamp(along, 1, MOST_SAMPLES_A_SIDE);
            down = std::clamp(down, 1, MOST_SAMPLES_A_SIDE);
            float sum[3] = {0, 0, 0};
            for (int32_t j = 0; j < down; ++j) {
                const double b = (j + 0.5) / down;
                for (int32_t k = 0; k < along; ++k) {
                    const double a = (k + 0.5) / along;
                    if (exact) {
                        const PanoramaPoint p = panoramaPoint(direction(x + a, y + b), w, h);
                        addBilinear(panorama, p.x, p.y, sum);
                    } else {
                        const double px = (1 - b) * ((1 - a) * p00.x + a * p10.x) + b * ((1 - a) * p01.x + a * p11.x);
                        const double py = (1 - b) * ((1 - a) * p00.y + a * p10.y) + b * ((1 - a) * p01.y + a * p11.y);
                        addBilinear(panorama, px, py, sum);
                    }
                }
            }
            const float scale = 1.0f / static_cast<float>(along * down);
            uint8_t* to = out.rgb.data() + byteIndex(n, x, y);
            for (int c = 0; c < 3; ++c)
                to[c] = rounded(sum[c] * scale);
        }
    }
    return out;
}

// A face's colour at texture coordinate (s, t), bilinear between texel centres, held at its edges.
void addFaceBilinear(const Picture& face, double s, double t, float sum[3])
{
    const int32_t n = face.width;
    const double fx = std::clamp(s * n - 0.5, 0.0, n - 1.0);
    const double fy = std::clamp((1 - t) * n - 0.5, 0.0, n - 1.0);
    const int32_t x0 = std::min(static_cast<int32_t>(fx), n - 1);
    const int32_t y0 = std::min(static_cast<int32_t>(fy), n - 1);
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

// sc and tc of OpenGL's table as world axes: +X takes sc = -z, tc = -y; -X sc = +z, tc = -y; +Y sc =
// +x, tc = +z; -Y sc = +x, tc = -z; +Z sc = +x, tc = -y; -Z sc = -x, tc = -y.
const CubeMapFace CUBE_MAP_FACES[FACE_COUNT] = {
    {"px", "posx", {1, 0, 0}, {0, 0, -1}, {0, -1, 0}},  {"nx", "negx", {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {"py", "posy", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    {"ny", "negy", {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {"pz", "posz", {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},   {"nz", "negz", {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
};

FacePlacement placePicture(const Vec3& centre, const Vec3& pictureRight, const Vec3& pictureDown)
{
    FacePlacement placement{FACE_UP, {}};
    double best = -INFINITY;
    for (int face = 0; face < FACE_COUNT; ++face) {
        const double along = dot(faceCentre(faceFrame(static_cast<SkyFace>(face))), centre);
        if (along > best) {
            best = along;
            placement.face = static_cast<SkyFace>(face);
        }
    }
    // The face's own pixel axes: right along s, down against t (t = 1 is the top edge).
    const FaceFrame frame = faceFrame(placement.face);
    const Vec3 right = normalised(frame.sAxis);
    const Vec3 down = normalised(-1 * frame.tAxis);
    Orientation& o = placement.orientation;
    if (std::abs(dot(right, pictureRight)) > 0.5) {
        o.flipX = dot(right, pictureRight) < 0;
        o.flipY = dot(down, pictureDown) < 0;
    } else {
        // The face's rows run along the picture's columns.
        o.swapAxes = true;
        o.flipX = dot(down, pictureRight) < 0;
        o.flipY = dot(right, pictureDown) < 0;
    }
    return placement;
}

Orientation inverse(Orientation o)
{
    if (o.swapAxes)
        std::swap(o.flipX, o.flipY);
    return o;
}

Picture oriented(const Picture& source, Orientation o)
{
    const int32_t width = o.swapAxes ? source.height : source.width;
    const int32_t height = o.swapAxes ? source.width : source.height;
    Picture out = makePicture(width, height, 0);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* to = out.rgb.data() + byteIndex(width, 0, y);
        for (int32_t x = 0; x < width; ++x, to += 3) {
            int32_t a = o.swapAxes ? y : x;
            int32_t b = o.swapAxes ? x : y;
            a = o.flipX ? source.width - 1 - a : a;
            b = o.flipY ? source.height - 1 - b : b;
            const uint8_t* from = source.rgb.data() + byteIndex(source.width, a, b);
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return out;
}

std::string describe(Orientation o)
{
    if (!o.swapAxes) {
        if (o.flipX && o.flipY)
            return "turned a half turn";
        if (o.flipX)
            return "mirrored left to right";
        return o.flipY ? "mirrored top to bottom" : "";
    }
    // With the axes swapped the source's left column becomes the top row, read bottom to top
    // when flipY: a clockwise quarter turn.
    if (o.flipX && o.flipY)
        return "mirrored across the diagonal from top right to bottom left";
    if (o.flipX)
        return "turned a quarter turn anticlockwise";
    return o.flipY ? "turned a quarter turn clockwise" : "mirrored across the diagonal from top left to bottom right";
}

Picture resized(const Picture& source, int32_t width, int32_t height)
{
    if (width == source.width && height == source.height)
        return source;
    if (width <= source.width && height <= source.height && source.width % width == 0 && source.height % height == 0)
        return blockReduced(source, source.width / width, source.height / height);
    const Taps across = axisTaps(source.width, width);
    const Taps downward = axisTaps(source.height, height);
    Picture out = makePicture(width, height, 0);
    // One source-wide row of the vertical pass at a time, so a large source costs no second copy.
    std::vector<float> row(static_cast<size_t>(source.width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (int32_t k = downward.start[static_cast<size_t>(y)]; k < downward.start[static_cast<size_t>(y) + 1]; ++k) {
            const float weight = downward.weight[static_cast<size_t>(k)];
            const uint8_t* from = source.rgb.data() + byteIndex(source.width, 0, downward.index[static_cast<size_t>(k)]);
            for (size_t i = 0; i < row.size(); ++i)
                row[i] += weight * from[i];
        }
        uint8_t* to = out.rgb.data() + byteIndex(width, 0, y);
        for (int32_t x = 0; x < width; ++x, to += 3) {
            float sum[3] = {0, 0, 0};
            for (int32_t k = across.start[static_cast<size_t>(x)]; k < across.start[static_cast<size_t>(x) + 1]; ++k) {
                const float weight = across.weight[static_cast<size_t>(k)];
                const size_t at = static_cast<size_t>(across.index[static_cast<size_t>(k)]) * 3;
                sum[0] += weight * row[at];
                sum[1] += weight * row[at + 1];
                sum[2] += weight * row[at + 2];
            }
            to[0] = rounded(sum[0]);
            to[1] = rounded(sum[1]);
            to[2] = rounded(sum[2]);
        }
    }
    return out;
}

int32_t panoramaWidthFor(int32_t faceSize)
{
    // A face's corner texels subtend a third of the solid angle of its centre ones: about 1.06
    // faceSize texels a radian there, so 2 pi * 1.06 = 6.7 faceSize columns show all it holds.
    // 8 faceSize is the next width that halving JPEG decoding lands on.
    return 8 * faceSize;
}

std::array<Picture, FACE_COUNT> facesFromPanorama(const Picture& panorama, int32_t size)
{
    // Detail past what a face shows only costs samples: reduce by area once, then sample.
    const int32_t wanted = panoramaWidthFor(size);
    Picture reduced;
    if (panorama.width > wanted) {
        const int64_t height = std::max<int64_t>(1, (static_cast<int64_t>(panorama.height) * wanted + panorama.width / 2) / panorama.width);
        reduced = resized(panorama, wanted, static_cast<int32_t>(height));
    }
    const Picture& source = reduced.width > 0 ? reduced : panorama;
    std::array<Picture, FACE_COUNT> faces;
    for (int face = 0; face < FACE_COUNT; ++face)
        faces[static_cast<size_t>(face)] = faceFromPanorama(source, static_cast<SkyFace>(face), size);
    return faces;
}

Picture panoramaFromFaces(const std::array<Picture, FACE_COUNT>& faces, int32_t width)
{
    const int32_t height = std::max(1, width / 2);
    const int32_t n = faces[0].width;
    // Samples no farther apart than a face texel where the faces are densest (their corners,
    // about 1.06 n texels a radian), so a small panorama averages the faces instead of skipping.
    const double texelsPerRadian = 1.1 * n;
    const int32_t rowSamples = std::max(1, static_cast<int32_t>(std::ceil(texelsPerRadian * PI / height)));
    Picture out = makePicture(width, height, 0);
    std::vector<double> sines, cosines;
    int32_t tableSamples = 0;
    for (int32_t y = 0; y < height; ++y) {
        const double rowLatitude = PI / 2 - (y + 0.5) / height * PI;
        const int32_t columnSamples = std::max(1, static_cast<int32_t>(std::ceil(texelsPerRadian * std::cos(rowLatitude) * 2 * PI / width)));
        if (columnSamples != tableSamples) {
            tableSamples = columnSamples;
            sines.clear();
            cosines.clear();
            for (int32_t i = 0; i < width * columnSamples; ++i) {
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
            const float scale = 1.0f / static_cast<float>(rowSamples * columnSamples);
            uint8_t* to = out.rgb.data() + byteIndex(width, x, y);
            for (int c = 0; c < 3; ++c)
                to[c] = rounded(sum[c] * scale);
        }
    }
    return out;
}
