#include "resampling/panorama_geometry.h"

#include "resampling/pixel_math.h"

#include <algorithm>
#include <cmath>

namespace {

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

// A span around centre at least one pixel long: one pixel centred on a point averages the two
// nearest pixel centres by their distance, which is bilinear interpolation, so spans no shorter
// than that interpolate where the face is denser than the panorama and average where it is not.
PixelSpan spanAround(double a, double b, double longest)
{
    const double centre = (a + b) / 2;
    const double half = std::clamp(std::abs(b - a) / 2, 0.5, longest / 2);
    return {centre - half, centre + half};
}

}  // namespace

bool facesUpright(const FaceFrame& frame)
{
    return frame.sAxis.y == 0 && frame.tAxis.x == 0 && frame.tAxis.z == 0;
}


std::vector<PixelSpan> sideColumnSpans(const FaceFrame& frame, int32_t n, int32_t w)
{
    const auto direction = [&](double s) { return frame.origin + s * frame.sAxis + 0.5 * frame.tAxis; };
    std::vector<PixelSpan> columns(static_cast<size_t>(n));
    double previous = panoramaColumn(direction(0), w);
    for (int32_t x = 0; x < n; ++x) {
        double next = panoramaColumn(direction((x + 1.0) / n), w);
        next += next - previous > w / 2.0 ? -w : previous - next > w / 2.0 ? w : 0;
        columns[static_cast<size_t>(x)] = spanAround(previous, next, w);
        previous = next;
    }
    return columns;
}

void faceFootprints(const FaceFrame& frame, int32_t n, int32_t firstRow, int32_t endRow, int32_t w, int32_t h,
                    Table<Footprint>& prints)
{
    const auto direction = [&](double s, double t) { return frame.origin + s * frame.sAxis + t * frame.tAxis; };
    const std::vector<PixelSpan> columns = sideColumnSpans(frame, n, w);
    // Height depends on t alone and the distance across on s alone, so latitude is the angle of
    // the two: each is worked out once. The distance across is the same either side of the
    // face's centre, so each row of edges is worked out for half the columns and mirrored.
    const int32_t half = (n + 1) / 2;
    std::vector<double> across(static_cast<size_t>(n));
    for (int32_t x = 0; x < half; ++x) {
        const Vec3 d = direction((x + 0.5) / n, 0.5);
        across[static_cast<size_t>(x)] = across[static_cast<size_t>(n - 1 - x)] = std::sqrt(d.x * d.x + d.z * d.z);
    }
    const auto edgeRow = [&](int32_t y, std::vector<double>& edges) {
        const double height = direction(0.5, 1 - static_cast<double>(y) / n).y;
        for (int32_t x = 0; x < half; ++x)
            edges[static_cast<size_t>(x)] = edges[static_cast<size_t>(n - 1 - x)] =
                (0.5 - fastAtan2(height, across[static_cast<size_t>(x)]) / PI) * h;
    };
    prints.clear();
    // One row of edges at a time, the row above kept from the last.
    std::vector<double> above(static_cast<size_t>(n)), below(static_cast<size_t>(n));
    edgeRow(firstRow, above);
    for (int32_t y = firstRow; y < endRow; ++y) {
        edgeRow(y + 1, below);
        for (int32_t x = 0; x < n; ++x) {
            const PixelSpan& columnSpan = columns[static_cast<size_t>(x)];
            const PixelSpan rowSpan = spanAround(above[static_cast<size_t>(x)], below[static_cast<size_t>(x)], h);
            prints.push_back(Footprint{static_cast<float>(columnSpan.from), static_cast<float>(columnSpan.to),
                              static_cast<float>(rowSpan.from), static_cast<float>(rowSpan.to)});
        }
        std::swap(above, below);
    }
}

GridCorner gridCorner(const FaceFrame& frame, int32_t n, int32_t row, int32_t column, int32_t w, int32_t h)
{
    const Vec3 d = frame.origin + (static_cast<double>(column) / n) * frame.sAxis + (1 - static_cast<double>(row) / n) * frame.tAxis;
    const PanoramaPoint point = panoramaPoint(d, w, h);
    return {static_cast<float>(point.x), static_cast<float>(point.y), d.x * d.x + d.z * d.z < 1e-18};
}

double panoramaColumn(const Vec3& d, int32_t width)
{
    return panoramaPoint(d, width, 1).x;
}
