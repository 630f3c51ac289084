#include "resampling/resample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr unsigned MOST_PANORAMA_THREADS = 4;

size_t byteIndex(int32_t width, int32_t x, int32_t y)
{
    return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
}

uint8_t rounded(float value)
{
    return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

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

// A pixel's red, green and blue in the first three of four lanes, so that adding or scaling a
// pixel is one SSE instruction (a GCC and Clang vector extension); the fourth lane is unused.
typedef float Lanes __attribute__((vector_size(16)));
typedef int32_t WholeLanes __attribute__((vector_size(16)));

// A texel's footprint box in panorama pixels, in four lanes: columns [LEFT, RIGHT) counted from
// its task's first column (so never negative, and past the panorama's width only where the box
// wraps), rows [TOP, BOTTOM) from the top (held at the top and bottom rows). Floats place an edge
// within a thousandth of a pixel even on a 16384-column panorama; four lanes let the boxes, once
// the tables are made from them, give their buffer to the texels' sums.
using Footprint = Lanes;
enum FootprintLane { LEFT, RIGHT, TOP, BOTTOM };

// A side face stands upright: its columns keep one longitude and its rows run along latitude, so
// a texel's columns are its face column's and its rows those its column's centre line crosses.
bool facesUpright(const FaceFrame& frame)
{
    return frame.sAxis.y == 0 && frame.tAxis.x == 0 && frame.tAxis.z == 0;
}

// The boxes of face rows [firstRow, endRow) in raw panorama pixels (columns not yet brought into
// one turn), row by row.
void uprightFootprints(const FaceFrame& frame, int32_t n, int32_t firstRow, int32_t endRow, int32_t w, int32_t h, std::vector<Lanes>& prints)
{
    const auto direction = [&](double s, double t) { return frame.origin + s * frame.sAxis + t * frame.tAxis; };
    std::vector<Span> columns(static_cast<size_t>(n));
    double previous = panoramaPoint(direction(0, 0.5), w, h).x;
    for (int32_t x = 0; x < n; ++x) {
        double next = panoramaPoint(direction((x + 1.0) / n, 0.5), w, h).x;
        next += next - previous > w / 2.0 ? -w : previous - next > w / 2.0 ? w : 0;
        columns[static_cast<size_t>(x)] = spanAround(previous, next, w);
        previous = next;
    }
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
            const Span& columnSpan = columns[static_cast<size_t>(x)];
            const Span rowSpan = spanAround(above[static_cast<size_t>(x)], below[static_cast<size_t>(x)], h);
            prints.push_back(Footprint{static_cast<float>(columnSpan.from), static_cast<float>(columnSpan.to),
                              static_cast<float>(rowSpan.from), static_cast<float>(rowSpan.to)});
        }
        std::swap(above, below);
    }
}

// Any other face: the box around the panorama points of a texel's four corners.
void cornerFootprints(const FaceFrame& frame, int32_t n, int32_t firstRow, int32_t endRow, int32_t w, int32_t h, std::vector<Lanes>& prints)
{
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
    prints.clear();
    // One row of corners at a time, the row above kept from the last.
    std::vector<Corner> above(static_cast<size_t>(n) + 1), below(static_cast<size_t>(n) + 1);
    cornerRow(firstRow, above);
    for (int32_t y = firstRow; y < endRow; ++y) {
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
            prints.push_back(Footprint{static_cast<float>(across.from), static_cast<float>(across.to), static_cast<float>(down.from),
                              static_cast<float>(down.to)});
        }
        std::swap(above, below);
    }
}

// floor and ceil for the texel tables, which take them several times a texel: without SSE4.1
// the library's are calls, and they cost as much as all the rest of building the tables.
int32_t floorOf(double value)
{
    const int32_t truncated = static_cast<int32_t>(value);
    return truncated - (value < truncated ? 1 : 0);
}

int32_t ceilOf(double value)
{
    const int32_t truncated = static_cast<int32_t>(value);
    return truncated + (value > truncated ? 1 : 0);
}


// A panorama's pixels by address: the Picture holding them may move (a decoder returning it)
// while a sampling reads them.
struct PixelRows {
    const uint8_t* rgb;
    int32_t width, height;
};

// One piece of the sampling: a band of one face's texel rows.
struct SampleTask {
    SkyFace face;
    int32_t firstRow, endRow;
};

// Where a texel's box starts or ends along a row: a row's sum over window columns [0, x) for any
// x, fractions included, is its running sum to column k = floor(x) plus the fraction x - k of
// pixel k, so a box's columns sum to that at its right edge less that at its left, the partial
// pixels at either end by their share.
struct Edge {
    int32_t column;  // in [0, window length), or that plus the length past the window's end
    float fraction;  // in [0, 1]
};

// What the rows need of a texel: its box's rows, the reciprocal of its area, and on a side face
// its face column (its columns are that column's).
struct TexelRows {
    float y0, y1;
    float scale;
    int32_t faceColumn;
};

// A task under way: its tables, built once its turn comes, and its sums so far. The work runs
// down the panorama one row at a time, as a decoder delivers them: each row is turned into
// running sums over the columns the task touches, so any texel's share of the row costs two
// look-ups however wide its box (near the poles they span thousands of columns), and a texel is
// finished as soon as its last row has passed.
struct TaskState {
    int32_t windowLength = 0;  // columns from startColumn, wrapping
    int32_t startColumn = 0;
    bool wraps = false;        // the window is the whole row and boxes may cross its end
    bool byFaceColumn = false; // a side face: each row is summed once a face column
    std::vector<uint8_t> windowPixels;  // the window's pixels in one run, where it crosses the edge
    std::vector<uint32_t> firstAt;      // per panorama row, where its first texels start in byFirstRow
    std::vector<uint32_t> byFirstRow;   // the texels in the order their first row comes
    std::vector<TexelRows> texels;
    std::vector<Edge> edges;            // left and right, per texel or per face column
    std::vector<Lanes> sums;            // per texel; the footprints while the tables are built
    std::vector<uint32_t> active;       // texels begun and not yet finished
    std::vector<Lanes> running, values, columnSums;
    std::vector<uint32_t> placed;       // where the counting sort puts each row's next texel
    int32_t nextRow = 0, bottom = -1;   // the next panorama row to take, and the last
};

// The first and last panorama rows a texel takes a share of, rows beyond the top and bottom held
// at those.
int32_t firstRowOf(const TexelRows& texel, int32_t h) { return std::clamp(floorOf(texel.y0), 0, h - 1); }
int32_t lastRowOf(const TexelRows& texel, int32_t h) { return std::clamp(ceilOf(texel.y1) - 1, 0, h - 1); }

// A buffer of count entries, its old contents dropped: one too small is freed before the new one
// is taken, so growing never holds both.
template <typename T>
void resizeInPlace(std::vector<T>& buffer, size_t count)
{
    if (buffer.capacity() < count)
        buffer = std::vector<T>();
    buffer.resize(count);
}

// Builds the task's tables into state, whose buffers a finished task may have left: fresh memory
// costs a page fault every 4 KiB, as much as the arithmetic that fills it.
void prepareTask(TaskState& state, const PixelRows& panorama, const SampleTask& task, int32_t n)
{
    const int32_t w = panorama.width;
    const int32_t h = panorama.height;
    const FaceFrame frame = faceFrame(task.face);
    state.byFaceColumn = facesUpright(frame);
    std::vector<Footprint>& prints = state.sums;
    resizeInPlace(prints, static_cast<size_t>(task.endRow - task.firstRow) * static_cast<size_t>(n));
    if (state.byFaceColumn)
        uprightFootprints(frame, n, task.firstRow, task.endRow, w, h, prints);
    else
        cornerFootprints(frame, n, task.firstRow, task.endRow, w, h, prints);
    // Columns counted from half a turn before the face's centre, each box moved by whole turns to
    // start within one turn of there. The boxes then cover [first, end): under a turn for a side
    // face, which needs only those columns summed; else the whole row, with wrapping.
    const int32_t reference = floorOf(panoramaPoint(faceCentre(frame), w, h).x) - w / 2;
    double first = INFINITY, end = -INFINITY;
    for (Footprint& print : prints) {
        // In double, so a box starting at the reference never lands a rounding below it.
        const double shift = reference + floorOf((static_cast<double>(print[LEFT]) - reference) / w) * static_cast<double>(w);
        print[LEFT] = static_cast<float>(print[LEFT] - shift);
        print[RIGHT] = static_cast<float>(print[RIGHT] - shift);
        first = std::min(first, static_cast<double>(print[LEFT]));
        end = std::max(end, static_cast<double>(print[RIGHT]));
    }
    int32_t windowStart = floorOf(first);
    state.windowLength = ceilOf(end) - windowStart;
    state.wraps = state.windowLength > w;
    if (state.wraps) {
        windowStart = 0;
        state.windowLength = w;
    }
    state.startColumn = ((reference + windowStart) % w + w) % w;
    state.windowPixels.resize(state.startColumn + state.windowLength > w ? static_cast<size_t>(state.windowLength) * 3 : 0);
    const int32_t length = state.windowLength;
    const auto edgeAt = [&](float x) {
        x -= static_cast<float>(windowStart);
        // x >= 0, so truncation is the floor; an edge on the window's last boundary is the whole
        // of its last pixel, unless the box wraps on past it.
        int32_t column = static_cast<int32_t>(x);
        if (column == length && !state.wraps)
            --column;
        return Edge{column, x - static_cast<float>(column)};
    };

    resizeInPlace(state.texels, prints.size());
    for (size_t i = 0; i < prints.size(); ++i) {
        const Footprint& print = prints[i];
        state.texels[i] = {print[TOP], print[BOTTOM], 1.0f / ((print[RIGHT] - print[LEFT]) * (print[BOTTOM] - print[TOP])),
                           static_cast<int32_t>(i % static_cast<size_t>(n))};
    }
    // A side face's texels share their face column's columns, so only the first row's are kept.
    const size_t edgeCount = state.byFaceColumn ? std::min(prints.size(), static_cast<size_t>(n)) : prints.size();
    resizeInPlace(state.edges, edgeCount * 2);
    for (size_t i = 0; i < edgeCount; ++i) {
        state.edges[i * 2] = edgeAt(prints[i][LEFT]);
        state.edges[i * 2 + 1] = edgeAt(prints[i][RIGHT]);
    }

    state.firstAt.assign(static_cast<size_t>(h) + 1, 0);
    for (const TexelRows& texel : state.texels)
        ++state.firstAt[static_cast<size_t>(firstRowOf(texel, h)) + 1];
    for (size_t y = 1; y < state.firstAt.size(); ++y)
        state.firstAt[y] += state.firstAt[y - 1];
    resizeInPlace(state.byFirstRow, state.texels.size());
    std::vector<uint32_t>& placed = state.placed;
    placed.assign(state.firstAt.begin(), state.firstAt.end() - 1);
    for (uint32_t i = 0; i < state.texels.size(); ++i)
        state.byFirstRow[placed[static_cast<size_t>(firstRowOf(state.texels[i], h))]++] = i;
    state.nextRow = state.texels.empty() ? h : firstRowOf(state.texels[state.byFirstRow.front()], h);
    state.bottom = -1;
    state.active.clear();
    for (const TexelRows& texel : state.texels)
        state.bottom = std::max(state.bottom, lastRowOf(texel, h));

    std::fill(state.sums.begin(), state.sums.end(), Lanes{});
    // running[k] sums window columns [0, k) (exact in a float below 2^24, which 8192 columns of
    // 255 stay under) and values[k] is column k.
    state.running.resize(static_cast<size_t>(length) + 1);
    state.values.resize(static_cast<size_t>(length));
    state.columnSums.resize(state.byFaceColumn ? static_cast<size_t>(n) : 0);
}

// Takes the task's rows up to rowsFinal (or its last), finishing texels into out as they end.
void advanceTask(TaskState& state, const PixelRows& panorama, const SampleTask& task, int32_t n, int32_t rowsFinal, Picture& out)
{
    const int32_t w = panorama.width;
    const int32_t h = panorama.height;
    const int32_t length = state.windowLength;
    // The sum over a box's columns, each end by its share; a right edge past the window's end (a
    // box wrapping round) takes the whole row once more.
    const auto columnsSum = [&](const Edge* edges) {
        const Edge& left = edges[0];
        Edge right = edges[1];
        float turns = 0;
        if (right.column >= length) {
            right.column -= length;
            turns = 1;
        }
        const size_t l = static_cast<size_t>(left.column);
        const size_t r = static_cast<size_t>(right.column);
        const Lanes toRight = turns * state.running[static_cast<size_t>(length)] + state.running[r] + right.fraction * state.values[r];
        const Lanes toLeft = state.running[l] + left.fraction * state.values[l];
        return toRight - toLeft;
    };
    for (; state.nextRow <= state.bottom && state.nextRow < rowsFinal; ++state.nextRow) {
        const int32_t y = state.nextRow;
        const uint8_t* row = panorama.rgb + byteIndex(w, 0, y);
        const uint8_t* pixel = row + static_cast<size_t>(state.startColumn) * 3;
        if (!state.windowPixels.empty()) {
            const int32_t beforeEdge = w - state.startColumn;
            std::copy_n(pixel, static_cast<size_t>(beforeEdge) * 3, state.windowPixels.begin());
            std::copy_n(row, static_cast<size_t>(length - beforeEdge) * 3, state.windowPixels.begin() + static_cast<std::ptrdiff_t>(beforeEdge) * 3);
            pixel = state.windowPixels.data();
        }
        // The total in whole numbers, whose additions chain in a cycle each, not a float's four.
        WholeLanes total{};
        for (size_t k = 0; k < static_cast<size_t>(length); ++k, pixel += 3) {
            const WholeLanes value{pixel[0], pixel[1], pixel[2], 0};
            total += value;
            state.values[k] = __builtin_convertvector(value, Lanes);
            state.running[k + 1] = __builtin_convertvector(total, Lanes);
        }
        if (state.byFaceColumn)
            for (size_t x = 0; x * 2 < state.edges.size(); ++x)
                state.columnSums[x] = columnsSum(state.edges.data() + x * 2);
        state.active.insert(state.active.end(), state.byFirstRow.begin() + state.firstAt[static_cast<size_t>(y)],
                            state.byFirstRow.begin() + state.firstAt[static_cast<size_t>(y) + 1]);
        // The row's extent, the rows beyond the top and bottom counting as the edge rows.
        const float rowTop = y == 0 ? -INFINITY : static_cast<float>(y);
        const float rowBottom = y == h - 1 ? INFINITY : static_cast<float>(y + 1);
        size_t kept = 0;
        for (const uint32_t i : state.active) {
            const TexelRows& texel = state.texels[i];
            const float share = std::min(texel.y1, rowBottom) - std::max(texel.y0, rowTop);
            Lanes& sum = state.sums[i];
            sum += share * (state.byFaceColumn ? state.columnSums[static_cast<size_t>(texel.faceColumn)]
                                               : columnsSum(state.edges.data() + static_cast<size_t>(i) * 2));
            if (texel.y1 > rowBottom) {
                state.active[kept++] = i;
                continue;
            }
            uint8_t* to = out.rgb.data() + (static_cast<size_t>(task.firstRow) * static_cast<size_t>(n) + i) * 3;
            for (int c = 0; c < 3; ++c)
                to[c] = rounded(sum[c] * texel.scale);
        }
        state.active.resize(kept);
    }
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

// A task's place in the sampling: whoever holds its lock advances it.
struct TaskSlot {
    std::mutex lock;
    std::unique_ptr<TaskState> state;  // while under way
    std::atomic<bool> done{false};
};

// The state of one sampling, shared by its threads.
struct PanoramaSampling {
    PixelRows panorama;
    int32_t size;
    std::atomic<int32_t> rowsFinal{0};
    std::atomic<bool> abandoned{false};
    std::vector<SampleTask> tasks;  // in the order their rows arrive
    std::vector<TaskSlot> slots;    // one a task
    std::atomic<int> underWay{0};
    std::mutex spareLock;
    std::vector<std::unique_ptr<TaskState>> spare;  // finished tasks' states, for their buffers
    std::array<Picture, FACE_COUNT> faces;
    std::vector<std::thread> workers;
};

namespace {

// Detail past what a face shows only costs time. Up to twice the columns it can show, summing
// larger footprints costs less than a pass over the whole panorama; beyond that, the panorama is
// reduced by area once, then sampled.
bool tooWide(int32_t width, int32_t size)
{
    return width > 2 * panoramaWidthFor(size);
}

// Tasks under way at once: enough for one thread to follow a decoder through the rows that the
// bands of a face and its neighbours share; few, as each holds a few MiB.
constexpr int MOST_TASKS_UNDER_WAY = 3;

// Each thread goes round the tasks in order, taking each free one as far as the final rows
// allow, so one thread keeps every task that the decoded rows reach moving, and two share them
// row by row. A thread with nothing to do waits for more rows, or leaves once all are final
// (the tasks left are in other hands).
void runTasks(PanoramaSampling& sampling)
{
    for (;;) {
        const int32_t rowsFinal = sampling.rowsFinal.load(std::memory_order_acquire);
        if (sampling.abandoned.load(std::memory_order_acquire))
            return;
        const int32_t ready = std::min(rowsFinal, sampling.panorama.height);
        bool left = false, moved = false;
        for (size_t i = 0; i < sampling.tasks.size(); ++i) {
            TaskSlot& slot = sampling.slots[i];
            if (slot.done.load(std::memory_order_acquire))
                continue;
            left = true;
            const std::unique_lock<std::mutex> held(slot.lock, std::try_to_lock);
            if (!held.owns_lock() || slot.done.load(std::memory_order_relaxed))
                continue;
            const SampleTask& task = sampling.tasks[i];
            Picture& face = sampling.faces[static_cast<size_t>(task.face)];
            if (slot.state == nullptr) {
                if (sampling.underWay.fetch_add(1) >= MOST_TASKS_UNDER_WAY) {
                    sampling.underWay.fetch_sub(1);
                    continue;
                }
                {
                    const std::lock_guard<std::mutex> taking(sampling.spareLock);
                    if (!sampling.spare.empty()) {
                        slot.state = std::move(sampling.spare.back());
                        sampling.spare.pop_back();
                    }
                }
                if (slot.state == nullptr)
                    slot.state = std::make_unique<TaskState>();
                prepareTask(*slot.state, sampling.panorama, task, sampling.size);
                moved = true;
            }
            TaskState& state = *slot.state;
            const int32_t before = state.nextRow;
            advanceTask(state, sampling.panorama, task, sampling.size, ready, face);
            moved = moved || state.nextRow != before;
            if (state.nextRow > state.bottom) {
                // Kept for another task only when no larger than a side face's band, or the
                // three states could each grow to a whole face's tables.
                if (slot.state->texels.capacity() <= static_cast<size_t>(sampling.size) * static_cast<size_t>(sampling.size) / 2) {
                    const std::lock_guard<std::mutex> giving(sampling.spareLock);
                    sampling.spare.push_back(std::move(slot.state));
                }
                slot.state.reset();
                sampling.underWay.fetch_sub(1);
                slot.done.store(true, std::memory_order_release);
                moved = true;
            }
        }
        if (!left || (!moved && ready == sampling.panorama.height))
            return;
        if (!moved)
            sampling.rowsFinal.wait(rowsFinal, std::memory_order_acquire);
    }
}

}  // namespace

void PanoramaSamplingEnd::operator()(PanoramaSampling* sampling) const
{
    // abandoned before the row count, so a task that sees the count move sees why.
    sampling->abandoned.store(true);
    sampling->rowsFinal.store(INT32_MAX);
    sampling->rowsFinal.notify_all();
    for (std::thread& worker : sampling->workers)
        worker.join();
    delete sampling;
}

PanoramaSamplingHandle startPanoramaSampling(const Picture& panorama, int32_t size)
{
    if (tooWide(panorama.width, size))
        return nullptr;
    PanoramaSamplingHandle sampling(new PanoramaSampling);
    sampling->panorama = {panorama.rgb.data(), panorama.width, panorama.height};
    sampling->size = size;
    // Faces in bands, so the threads share them evenly and a band can be done before the decoder
    // reaches the rows of the next: a side face in two, the top and bottom faces in four (their
    // middle bands both reach the pole, but the outer ones need only the rows near their edge).
    std::vector<std::pair<double, SampleTask>> ordered;
    for (int face = 0; face < FACE_COUNT; ++face) {
        const FaceFrame frame = faceFrame(static_cast<SkyFace>(face));
        sampling->faces[static_cast<size_t>(face)] = makePicture(size, size, 0);
        const int32_t bands = facesUpright(frame) ? 2 : 4;
        for (int32_t band = 0; band < bands; ++band) {
            const SampleTask task{static_cast<SkyFace>(face), size * band / bands, size * (band + 1) / bands};
            const double middle = 1 - (task.firstRow + task.endRow) / (2.0 * size);
            const Vec3 d = frame.origin + 0.5 * frame.sAxis + middle * frame.tAxis;
            ordered.push_back({-d.y / std::sqrt(dot(d, d)), task});
        }
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [height, task] : ordered)
        sampling->tasks.push_back(task);
    sampling->slots = std::vector<TaskSlot>(sampling->tasks.size());
    // Helpers for all but one core: the last is the decoder's while it runs, then finish's.
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, MOST_PANORAMA_THREADS);
    for (unsigned i = 1; i < cores; ++i) {
        try {
            sampling->workers.emplace_back(runTasks, std::ref(*sampling));
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running, and finish, share the rest
        }
    }
    return sampling;
}

void panoramaRowsFinal(PanoramaSampling& sampling, int32_t rows)
{
    // Waking a waiting thread costs the decoder a system call: every 32 rows is often enough to
    // keep the sampling close behind, and the last row always wakes it.
    constexpr int32_t ROWS_A_WAKE = 32;
    sampling.rowsFinal.store(rows, std::memory_order_release);
    if (rows % ROWS_A_WAKE == 0 || rows >= sampling.panorama.height)
        sampling.rowsFinal.notify_all();
}

std::array<Picture, FACE_COUNT> finishPanoramaSampling(PanoramaSampling& sampling)
{
    runTasks(sampling);
    for (std::thread& worker : sampling.workers)
        worker.join();
    sampling.workers.clear();
    return std::move(sampling.faces);
}

std::array<Picture, FACE_COUNT> facesFromPanorama(const Picture& panorama, int32_t size)
{
    Picture reduced;
    if (tooWide(panorama.width, size)) {
        const int32_t wanted = panoramaWidthFor(size);
        const int64_t height = std::max<int64_t>(1, (static_cast<int64_t>(panorama.height) * wanted + panorama.width / 2) / panorama.width);
        reduced = resized(panorama, wanted, static_cast<int32_t>(height));
    }
    const Picture& source = reduced.width > 0 ? reduced : panorama;
    const PanoramaSamplingHandle sampling = startPanoramaSampling(source, size);
    panoramaRowsFinal(*sampling, source.height);
    return finishPanoramaSampling(*sampling);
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
