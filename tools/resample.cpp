#include "resample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr unsigned MOST_PANORAMA_THREADS = 3;

size_t byteIndex(int32_t width, int32_t x, int32_t y)
{
    return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
}

uint8_t rounded(float value)
{
    return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

// A picture of zero bytes, to be overwritten whole: makePicture's fill would only cost time.
Picture blankPicture(int32_t width, int32_t height)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    return picture;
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
    Picture small = blankPicture(source.width / factorX, source.height / factorY);
    const uint32_t count = static_cast<uint32_t>(factorX * factorY);
    // Rounded division by count as a multiply and shift by 2^40 / count rounded up: exact while
    // the largest sum (256 count) times count stays under 2^40, so for blocks under 65536 pixels.
    const bool byReciprocal = count < 65536;
    const uint64_t reciprocal = ((uint64_t{1} << 40) + count - 1) / count;
    const size_t sourceRow = static_cast<size_t>(source.width) * 3;
    std::vector<uint32_t> columnSums(sourceRow);
    for (int32_t y = 0; y < small.height; ++y) {
        // Down the block's rows first, in one straight run over whole rows.
        std::fill(columnSums.begin(), columnSums.end(), 0);
        for (int32_t dy = 0; dy < factorY; ++dy) {
            const uint8_t* from = source.rgb.data() + byteIndex(source.width, 0, y * factorY + dy);
            for (size_t i = 0; i < sourceRow; ++i)
                columnSums[i] += from[i];
        }
        const uint32_t* sum = columnSums.data();
        uint8_t* to = small.rgb.data() + byteIndex(small.width, 0, y);
        for (int32_t x = 0; x < small.width; ++x, to += 3) {
            uint32_t block[3] = {count / 2, count / 2, count / 2};
            for (int32_t dx = 0; dx < factorX; ++dx, sum += 3) {
                block[0] += sum[0];
                block[1] += sum[1];
                block[2] += sum[2];
            }
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>(byReciprocal ? (block[c] * reciprocal) >> 40 : block[c] / count);
        }
    }
    return small;
}

// --- the panorama -----------------------------------------------------------------------------

// atan2 to within 2e-6 radians (a thousandth of a pixel on a 4096-column panorama) at a fraction
// of the library's cost: the import takes it at every texel corner.
double fastAtan2(double y, double x)
{
    const double ax = std::abs(x);
    const double ay = std::abs(y);
    if (ax == 0 && ay == 0)
        return 0;
    const double q = std::min(ax, ay) / std::max(ax, ay);
    const double q2 = q * q;
    double angle = q * (0.99997726 + q2 * (-0.33262347 + q2 * (0.19354346 + q2 * (-0.11643287 + q2 * (0.05265332 + q2 * -0.01172120)))));
    if (ay > ax)
        angle = PI / 2 - angle;
    if (x < 0)
        angle = PI - angle;
    return y < 0 ? -angle : angle;
}

// A panorama position in pixels: x from the left edge (wrapping), y from the top.
struct PanoramaPoint {
    double x, y;
};

PanoramaPoint panoramaPoint(const Vec3& d, int32_t width, int32_t height)
{
    // Straight ahead at start (-z) is the centre column and turning right (+x) goes right.
    const double longitude = fastAtan2(d.x, -d.z);
    const double latitude = fastAtan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    return {(longitude / (2 * PI) + 0.5) * width, (0.5 - latitude / PI) * height};
}

// The panorama row, in pixels from the top, of a direction: its latitude alone.
double panoramaRow(const Vec3& d, int32_t height)
{
    return (0.5 - fastAtan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) / PI) * height;
}

// The columns [x0, x1) of a panorama row in pixels, each pixel by the part of it inside, wrapping
// across the left and right edges (x1 - x0 at most the width): worked out once, summed on many rows.
struct ColumnSpan {
    int32_t first;     // the leftmost column, in [0, width)
    int32_t count;     // columns touched, the partial ones at either end included
    float leftShare;   // of the first column (the whole span when count is 1)
    float rightShare;  // of the last column
};

ColumnSpan columnSpan(double x0, double x1, int32_t width)
{
    const int32_t left = static_cast<int32_t>(std::floor(x0));
    const int32_t right = static_cast<int32_t>(std::ceil(x1)) - 1;
    ColumnSpan span{left, right - left + 1, 0, 0};
    while (span.first < 0)
        span.first += width;
    while (span.first >= width)
        span.first -= width;
    span.leftShare = static_cast<float>(span.count == 1 ? x1 - x0 : left + 1 - x0);
    span.rightShare = static_cast<float>(x1 - right);
    return span;
}

// Adds share times the row's sum over the span.
void addColumns(const uint8_t* row, int32_t width, const ColumnSpan& span, float share, float sum[3])
{
    const uint8_t* at = row + static_cast<size_t>(span.first) * 3;
    const float leftShare = share * span.leftShare;
    float partial[3] = {at[0] * leftShare, at[1] * leftShare, at[2] * leftShare};
    if (span.count > 1) {
        uint32_t inner[3] = {0, 0, 0};
        int32_t x = span.first;
        for (int32_t k = 2; k < span.count; ++k) {
            x = x + 1 == width ? 0 : x + 1;
            at = row + static_cast<size_t>(x) * 3;
            inner[0] += at[0];
            inner[1] += at[1];
            inner[2] += at[2];
        }
        x = x + 1 == width ? 0 : x + 1;
        at = row + static_cast<size_t>(x) * 3;
        const float rightShare = share * span.rightShare;
        for (int c = 0; c < 3; ++c)
            partial[c] += static_cast<float>(inner[c]) * share + at[c] * rightShare;
    }
    for (int c = 0; c < 3; ++c)
        sum[c] += partial[c];
}

// Shares of the rows [y0, y1) in pixels, the rows held at the top and bottom edge.
template <typename RowVisit>
void visitRowSpan(int32_t height, double y0, double y1, RowVisit visit)
{
    const int32_t top = static_cast<int32_t>(std::floor(y0));
    const int32_t bottom = static_cast<int32_t>(std::ceil(y1)) - 1;
    for (int32_t y = top; y <= bottom; ++y)
        visit(std::clamp(y, 0, height - 1), static_cast<float>(std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y))));
}

// A span around centre at least one pixel long: one pixel centred on a point averages the two
// nearest pixel centres by their distance, which is bilinear interpolation, so spans no shorter
// than that interpolate where the face is denser than the panorama and average where it is not.
struct Span {
    double from, to;
};

Span spanAround(double a, double b, double longest)
{
    const double centre = (a + b) / 2;
    const double half = std::clamp(std::abs(b - a) / 2, 0.5, longest / 2);
    return {centre - half, centre + half};
}

void storeMean(const float sum[3], double area, uint8_t* to)
{
    const float scale = static_cast<float>(1 / area);
    for (int c = 0; c < 3; ++c)
        to[c] = rounded(sum[c] * scale);
}

// A side face stands upright: its columns keep one longitude and its rows run along latitude, so
// the footprint box of a texel splits into a span of columns shared by its whole column and a
// span of rows. Each panorama row is summed once per face column, then each texel sums rows.
bool facesUpright(const FaceFrame& frame)
{
    return frame.sAxis.y == 0 && frame.tAxis.x == 0 && frame.tAxis.z == 0;
}

Picture uprightFaceFromPanorama(const Picture& panorama, const FaceFrame& frame, int32_t n)
{
    const int32_t w = panorama.width;
    const int32_t h = panorama.height;
    const auto direction = [&](double s, double t) { return frame.origin + s * frame.sAxis + t * frame.tAxis; };
    const auto rowAt = [&](double s, double t) { return panoramaRow(direction(s, t), h); };
    std::vector<ColumnSpan> columns(static_cast<size_t>(n));
    std::vector<float> columnWeights(static_cast<size_t>(n));
    double previous = panoramaPoint(direction(0, 0.5), w, h).x;
    for (int32_t x = 0; x < n; ++x) {
        double next = panoramaPoint(direction((x + 1.0) / n, 0.5), w, h).x;
        next += next - previous > w / 2.0 ? -w : previous - next > w / 2.0 ? w : 0;
        const Span span = spanAround(previous, next, w);
        columns[static_cast<size_t>(x)] = columnSpan(span.from, span.to, w);
        columnWeights[static_cast<size_t>(x)] = static_cast<float>(1 / (span.to - span.from));
        previous = next;
    }
    // Latitude runs one way along a column, so the face's top and bottom edges bound its rows.
    double firstRow = h, lastRow = 0;
    for (int32_t x = 0; x < n; ++x)
        for (const double t : {0.0, 1.0}) {
            const double row = rowAt((x + 0.5) / n, t);
            firstRow = std::min(firstRow, row - 1);
            lastRow = std::max(lastRow, row + 1);
        }
    const int32_t top = std::clamp(static_cast<int32_t>(std::floor(firstRow)), 0, h - 1);
    const int32_t bottom = std::clamp(static_cast<int32_t>(std::ceil(lastRow)), top, h - 1);
    // Each row of the band, averaged over each face column's span.
    const size_t bandRow = static_cast<size_t>(n) * 3;
    std::vector<float> band(static_cast<size_t>(bottom - top + 1) * bandRow);
    for (int32_t y = top; y <= bottom; ++y) {
        const uint8_t* row = panorama.rgb.data() + byteIndex(w, 0, y);
        float* out = band.data() + static_cast<size_t>(y - top) * bandRow;
        for (int32_t x = 0; x < n; ++x, out += 3)
            addColumns(row, w, columns[static_cast<size_t>(x)], columnWeights[static_cast<size_t>(x)], out);
    }
    // Then each texel over the rows its column's centre line crosses; one row of edges at a time.
    // Height depends on t alone and the distance across on s alone, so latitude is the angle of
    // the two: each is worked out once.
    std::vector<double> across(static_cast<size_t>(n));
    for (int32_t x = 0; x < n; ++x) {
        const Vec3 d = direction((x + 0.5) / n, 0.5);
        across[static_cast<size_t>(x)] = std::sqrt(d.x * d.x + d.z * d.z);
    }
    const auto edgeRow = [&](int32_t x, int32_t y) {
        const double height = direction(0.5, 1 - static_cast<double>(y) / n).y;
        return (0.5 - fastAtan2(height, across[static_cast<size_t>(x)]) / PI) * h;
    };
    Picture face = blankPicture(n, n);
    std::vector<double> above(static_cast<size_t>(n)), below(static_cast<size_t>(n));
    for (int32_t x = 0; x < n; ++x)
        above[static_cast<size_t>(x)] = edgeRow(x, 0);
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            below[static_cast<size_t>(x)] = edgeRow(x, y + 1);
            const Span span = spanAround(above[static_cast<size_t>(x)], below[static_cast<size_t>(x)], h);
            float sum[3] = {0, 0, 0};
            visitRowSpan(h, span.from, span.to, [&](int32_t row, float share) {
                const float* mean = band.data() + static_cast<size_t>(std::clamp(row, top, bottom) - top) * bandRow + static_cast<size_t>(x) * 3;
                for (int c = 0; c < 3; ++c)
                    sum[c] += mean[c] * share;
            });
            storeMean(sum, span.to - span.from, face.rgb.data() + byteIndex(n, x, y));
        }
        std::swap(above, below);
    }
    return face;
}

// Each face texel takes the mean of the panorama over its footprint there: the box around its
// four corners' panorama points, at least a pixel wide each way.
Picture faceFromPanorama(const Picture& panorama, SkyFace face, int32_t n)
{
    const FaceFrame frame = faceFrame(face);
    if (facesUpright(frame))
        return uprightFaceFromPanorama(panorama, frame, n);
    const int32_t w = panorama.width;
    const int32_t h = panorama.height;
    // One row of texel corners at a time, the row above kept from the last.
    struct Corner {
        PanoramaPoint point;
        bool atPole;  // every longitude meets here: the other corners say which the texel spans
    };
    const auto cornerRow = [&](int32_t y, std::vector<Corner>& row) {
        for (int32_t x = 0; x <= n; ++x) {
            const Vec3 d = frame.origin + (static_cast<double>(x) / n) * frame.sAxis + (1 - static_cast<double>(y) / n) * frame.tAxis;
            row[static_cast<size_t>(x)] = {panoramaPoint(d, w, h), d.x * d.x + d.z * d.z < 1e-18};
        }
    };
    std::vector<Corner> above(static_cast<size_t>(n) + 1), below(static_cast<size_t>(n) + 1);
    cornerRow(0, above);
    Picture out = blankPicture(n, n);
    for (int32_t y = 0; y < n; ++y) {
        cornerRow(y + 1, below);
        for (int32_t x = 0; x < n; ++x) {
            const size_t i = static_cast<size_t>(x);
            double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
            double anchor = NAN;
            for (const Corner* corner : {&above[i], &above[i + 1], &below[i], &below[i + 1]}) {
                minY = std::min(minY, corner->point.y);
                maxY = std::max(maxY, corner->point.y);
                if (corner->atPole)
                    continue;
                double cx = corner->point.x;
                if (std::isnan(anchor))
                    anchor = cx;
                // Corners on either side of the wrap: bring them next to the first.
                cx += cx - anchor > w / 2.0 ? -w : anchor - cx > w / 2.0 ? w : 0;
                minX = std::min(minX, cx);
                maxX = std::max(maxX, cx);
            }
            const Span across = spanAround(minX, maxX, w);
            const Span down = spanAround(minY, maxY, h);
            const ColumnSpan columns = columnSpan(across.from, across.to, w);
            float sum[3] = {0, 0, 0};
            visitRowSpan(h, down.from, down.to, [&](int32_t row, float share) {
                addColumns(panorama.rgb.data() + byteIndex(w, 0, row), w, columns, share, sum);
            });
            storeMean(sum, (across.to - across.from) * (down.to - down.from), out.rgb.data() + byteIndex(n, x, y));
        }
        std::swap(above, below);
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
    PixelWalk walk;
    if (std::abs(dot(right, pictureRight)) > 0.5) {
        walk.flipX = dot(right, pictureRight) < 0;
        walk.flipY = dot(down, pictureDown) < 0;
    } else {
        // The face's rows run along the picture's columns.
        walk.swapAxes = true;
        walk.flipX = dot(down, pictureRight) < 0;
        walk.flipY = dot(right, pictureDown) < 0;
    }
    placement.orientation = orientationOf(walk);
    return placement;
}

Picture resized(const Picture& source, int32_t width, int32_t height)
{
    if (width == source.width && height == source.height)
        return source;
    if (width <= source.width && height <= source.height && source.width % width == 0 && source.height % height == 0)
        return blockReduced(source, source.width / width, source.height / height);
    const Taps across = axisTaps(source.width, width);
    const Taps downward = axisTaps(source.height, height);
    Picture out = blankPicture(width, height);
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
    // Detail past what a face shows only costs time. Up to twice the columns it can show,
    // averaging larger footprints costs less than a pass over the whole panorama; beyond that,
    // reduce by area once, then sample.
    const int32_t wanted = panoramaWidthFor(size);
    Picture reduced;
    if (panorama.width > 2 * wanted) {
        const int64_t height = std::max<int64_t>(1, (static_cast<int64_t>(panorama.height) * wanted + panorama.width / 2) / panorama.width);
        reduced = resized(panorama, wanted, static_cast<int32_t>(height));
    }
    const Picture& source = reduced.width > 0 ? reduced : panorama;
    // The faces are independent: share them among the cores (each holds a band of a few MiB, so
    // a few at once keep the memory small).
    std::array<Picture, FACE_COUNT> faces;
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int face; (face = next++) < FACE_COUNT;)
            faces[static_cast<size_t>(face)] = faceFromPanorama(source, static_cast<SkyFace>(face), size);
    };
    std::vector<std::thread> helpers;
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, MOST_PANORAMA_THREADS);
    for (unsigned i = 1; i < cores; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running share the rest
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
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
    Picture out = blankPicture(width, height);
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
