// The top and bottom faces' texels, each the mean of the panorama over its exact quadrilateral
// there. Near a pole a texel lies tilted across many columns, and the upright box round it can be
// twice its area; its four edges, straight lines on the panorama, bound it exactly. Within one
// panorama row, the integral along an edge of the row's running sum is its integral over the
// columns the edge crosses, over the edge's slope; around a texel these add up to the sum over its
// inside, and the fourth lane, counting 1 a pixel, to its area.
//
// The edges are worked out for a quarter of the top face only: turned about the vertical by a
// quarter turn, a pole face's texel grid is itself again a quarter turn of columns on, and the
// bottom face's is the top face's mirrored top to bottom, which leaves each row's columns as they
// are. So each edge's share of a row is taken four times a quarter turn apart, and the bottom face
// reads the same edges from its last row up.
#include "resampling/panorama_task.h"

#include "resampling/pixel_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// An edge's columns change by less than this over a row: its share of a row is the running sum
// at its middle times its rows, as 1 / slope would be far too large to carry.
constexpr float UPRIGHT_SLOPE = 1e-3f;

// The part of a face (a square two half widths a side, area 4) within radius of its centre.
double areaWithin(double radius)
{
    const double squared = radius * radius;
    if (radius <= 1)
        return PI * squared;
    if (radius * radius >= 2)
        return 4;
    // The disc less its four pieces beyond the square's sides.
    return PI * squared - 4 * (squared * std::acos(1 / radius) - std::sqrt(squared - 1));
}

SkyFace poleFace(bool bottom)
{
    for (int face = 0; face < FACE_COUNT; ++face) {
        const FaceFrame frame = faceFrame(static_cast<SkyFace>(face));
        if (!facesUpright(frame) && (faceCentre(frame).y < 0) == bottom)
            return static_cast<SkyFace>(face);
    }
    return static_cast<SkyFace>(0);
}

// A quarter turn about the vertical, the way the panorama's columns grow.
Vec3 turned(const Vec3& d) { return {-d.z, d.y, d.x}; }

// Where the quarter's texel (row, column), a real position, lands on a face after turns quarter
// turns and, for the bottom face, a mirror top to bottom.
std::pair<double, double> landing(const FaceFrame& top, const FaceFrame& to, int32_t n, double row, double column, int32_t turns, bool bottom)
{
    Vec3 d = top.origin + ((column + 0.5) / n) * top.sAxis + (1 - (row + 0.5) / n) * top.tAxis;
    for (int32_t turn = 0; turn < turns; ++turn)
        d = turned(d);
    if (bottom)
        d.y = -d.y;
    // Onto the face's plane, through its centre and square to it, then along its axes.
    const Vec3 centre = faceCentre(to);
    const Vec3 offset = (dot(centre, centre) / dot(centre, d)) * d - to.origin;
    const double s = dot(offset, to.sAxis) / dot(to.sAxis, to.sAxis);
    const double t = dot(offset, to.tAxis) / dot(to.tAxis, to.tAxis);
    return {(1 - t) * n - 0.5, s * n - 0.5};
}

TexelMap texelMap(const FaceFrame& top, const FaceFrame& to, int32_t n, int32_t turns, bool bottom)
{
    const auto whole = [](double value) { return static_cast<int32_t>(std::lround(value)); };
    const auto [row, column] = landing(top, to, n, 0, 0, turns, bottom);
    const auto [rowDown, columnDown] = landing(top, to, n, 1, 0, turns, bottom);
    const auto [rowAcross, columnAcross] = landing(top, to, n, 0, 1, turns, bottom);
    return {whole(row), whole(column), whole(rowDown - row), whole(columnDown - column), whole(rowAcross - row), whole(columnAcross - column)};
}

// The edge from corner a to corner b, bounding texel adds on the side where going round it
// runs from a to b, and texel takes on the other. Level edges add nothing and are left out.
void addEdge(PoleBand& band, GridCorner a, GridCorner b, uint32_t adds, uint32_t takes)
{
    if (a.atPole)
        a.x = b.x;
    if (b.atPole)
        b.x = a.x;
    if (a.y == b.y || (adds == NO_TEXEL && takes == NO_TEXEL))
        return;
    if (a.y > b.y) {
        std::swap(a, b);
        std::swap(adds, takes);
    }
    const float slope = (b.x - a.x) / (b.y - a.y);
    const float rowsPerColumn = std::abs(slope) < UPRIGHT_SLOPE ? 0.0f : 1.0f / slope;
    band.stretches.push_back({a.x, a.y, b.y, slope, rowsPerColumn, adds, takes});
}

// A counting sort of the band's edges by a row of each, at counting from the band's first row.
template <typename RowOf>
void orderBy(const PoleBand& band, RowOf rowOf, std::vector<uint32_t>& at, std::vector<uint32_t>& order)
{
    at.assign(static_cast<size_t>(std::max(0, band.lastRow - band.firstRow + 1)) + 1, 0);
    for (const EdgeStretch& edge : band.stretches)
        ++at[static_cast<size_t>(rowOf(edge) - band.firstRow) + 1];
    for (size_t y = 1; y < at.size(); ++y)
        at[y] += at[y - 1];
    order.resize(band.stretches.size());
    std::vector<uint32_t> placed(at.begin(), at.end() - 1);
    for (uint32_t i = 0; i < band.stretches.size(); ++i)
        order[placed[static_cast<size_t>(rowOf(band.stretches[i]) - band.firstRow)]++] = i;
}

// A stretch of window columns [from, to] as its first and last pixels and how far into each it
// starts and ends. A quarter turn on, it is the same a whole number of pixels on where the
// panorama's width is a multiple of four.
struct ColumnStretch {
    size_t first, last;
    double a, b;
};

ColumnStretch columnStretch(double from, double to)
{
    const auto first = static_cast<size_t>(from);
    const auto last = static_cast<size_t>(to);
    return {first, last, from - static_cast<double>(first), to - static_cast<double>(last)};
}

// The running sum at the stretch's start, offset pixels on. (Results come back through a
// reference: a 32-byte vector returned by value has no settled calling convention without AVX.)
[[gnu::always_inline]] inline void runningAt(const TaskState& state, const ColumnStretch& at, size_t offset, WideLanes& result)
{
    const size_t k = at.first + offset;
    result = __builtin_convertvector(state.running[k], WideLanes) + at.a * __builtin_convertvector(valueAt(state, k), WideLanes);
}

// The integral of the running sum over the stretch, offset pixels on: through pixel k the
// running sum rises from running[k] by pixel k, so a whole pixel adds running[k] + pixel k / 2
// and a part of one its share of that line. Summed in doubles: an edge's shares are far larger
// than the texels' sums they are differences of.
[[gnu::always_inline]] inline void runningIntegral(const TaskState& state, const ColumnStretch& stretch, size_t offset, WideLanes& result)
{
    const size_t first = stretch.first + offset, last = stretch.last + offset;
    const double a = stretch.a, b = stretch.b;
    const WideLanes firstRunning = __builtin_convertvector(state.running[first], WideLanes);
    const WideLanes firstValue = __builtin_convertvector(valueAt(state, first), WideLanes);
    if (first == last) {
        result = (b - a) * (firstRunning + ((a + b) / 2) * firstValue);
        return;
    }
    result = (1 - a) * (firstRunning + ((1 + a) / 2) * firstValue);
    for (size_t k = first + 1; k < last; ++k)
        result += __builtin_convertvector(state.running[k], WideLanes) + 0.5 * __builtin_convertvector(valueAt(state, k), WideLanes);
    result += b * (__builtin_convertvector(state.running[last], WideLanes) + (b / 2) * __builtin_convertvector(valueAt(state, last), WideLanes));
}

// The running sum part of the way through pixel k: running[k] and that share of the pixel.
[[gnu::always_inline]] inline void runningPartWay(const TaskState& state, size_t k, double share, WideLanes& result)
{
    result = __builtin_convertvector(state.running[k], WideLanes) + share * __builtin_convertvector(valueAt(state, k), WideLanes);
}

// runningIntegral for all four turns at once, where a quarter turn is quarterPixels whole pixels:
// the same steps turn by turn, four sums that do not wait on one another through the same columns.
[[gnu::always_inline]] inline void runningIntegrals(const TaskState& state, const ColumnStretch& stretch, size_t quarterPixels,
                                                    WideLanes (&result)[POLE_TURNS])
{
    const double a = stretch.a, b = stretch.b;
    WideLanes line;
    if (stretch.first == stretch.last) {
        for (size_t turn = 0; turn < POLE_TURNS; ++turn) {
            runningPartWay(state, stretch.first + turn * quarterPixels, (a + b) / 2, line);
            result[turn] = (b - a) * line;
        }
        return;
    }
    for (size_t turn = 0; turn < POLE_TURNS; ++turn) {
        runningPartWay(state, stretch.first + turn * quarterPixels, (1 + a) / 2, line);
        result[turn] = (1 - a) * line;
    }
    for (size_t k = stretch.first + 1; k < stretch.last; ++k)
        for (size_t turn = 0; turn < POLE_TURNS; ++turn) {
            runningPartWay(state, k + turn * quarterPixels, 0.5, line);
            result[turn] += line;
        }
    for (size_t turn = 0; turn < POLE_TURNS; ++turn) {
        runningPartWay(state, stretch.last + turn * quarterPixels, b / 2, line);
        result[turn] += b * line;
    }
}

// Adds lanes to the sum at, which the tables align only as malloc does: code built for AVX
// would take a WideLanes in memory as 32-byte aligned.
[[gnu::always_inline]] inline void addTo(WideLanes* at, const WideLanes& lanes)
{
    WideLanes sum;
    std::memcpy(&sum, at, sizeof sum);
    sum += lanes;
    std::memcpy(at, &sum, sizeof sum);
}

// Every turn's share of the row [top, bottom) of one edge, into the texels either side of it;
// quarterPixels is a quarter turn where that is a whole number of pixels, else 0.
[[gnu::always_inline]] inline void addShares(TaskState& state, const EdgeStretch& edge, float top, float bottom, double quarter,
                                             size_t quarterPixels)
{
    const float from = std::max(edge.y0, top);
    const float to = std::min(edge.y1, bottom);
    if (to <= from)
        return;
    const double xFrom = static_cast<double>(edge.x0) + static_cast<double>(from - edge.y0) * edge.slope;
    const double xTo = static_cast<double>(edge.x0) + static_cast<double>(to - edge.y0) * edge.slope;
    const double left = std::max(0.0, std::min(xFrom, xTo));
    const double right = std::max(0.0, std::max(xFrom, xTo));
    // An upright edge's share is the running sum at its middle times its rows; a sloping one's
    // the integral over the columns it crosses times rowsPerColumn, as along it the rows pass at
    // rowsPerColumn a column.
    const bool upright = edge.rowsPerColumn == 0;
    const double weight = upright ? static_cast<double>(to - from) : std::abs(static_cast<double>(edge.rowsPerColumn));
    const auto stretchAt = [&](double shift) {
        return upright ? columnStretch((left + right) / 2 + shift, 0) : columnStretch(left + shift, right + shift);
    };
    ColumnStretch stretch = stretchAt(0);
    WideLanes shares[POLE_TURNS];
    if (quarterPixels != 0 && !upright) {
        runningIntegrals(state, stretch, quarterPixels, shares);
    } else {
        for (int32_t turn = 0; turn < POLE_TURNS; ++turn) {
            size_t offset = static_cast<size_t>(turn) * quarterPixels;
            if (quarterPixels == 0 && turn > 0) {
                stretch = stretchAt(turn * quarter);
                offset = 0;
            }
            if (upright)
                runningAt(state, stretch, offset, shares[turn]);
            else
                runningIntegral(state, stretch, offset, shares[turn]);
        }
    }
    // A texel's turns lie side by side, so an edge's four shares go to one place.
    WideLanes* adds = edge.adds != NO_TEXEL ? state.edgeSums.data() + static_cast<size_t>(edge.adds) * POLE_TURNS : nullptr;
    WideLanes* takes = edge.takes != NO_TEXEL ? state.edgeSums.data() + static_cast<size_t>(edge.takes) * POLE_TURNS : nullptr;
    for (size_t turn = 0; turn < POLE_TURNS; ++turn) {
        const WideLanes share = shares[turn] * weight;
        if (adds != nullptr)
            addTo(adds + turn, share);
        if (takes != nullptr)
            addTo(takes + turn, -share);
    }
}

// Every active edge's shares of the row [top, bottom), keeping the edges that go on past it.
[[gnu::always_inline]] inline void addRowShares(TaskState& state, float top, float bottom, double quarter, size_t quarterPixels)
{
    size_t kept = 0;
    for (const EdgeStretch& edge : state.activeEdges) {
        addShares(state, edge, top, bottom, quarter, quarterPixels);
        if (state.mirrored ? edge.y0 < top : edge.y1 > bottom)
            state.activeEdges[kept++] = edge;
    }
    state.activeEdges.resize(kept);
}

// The same compiled twice, the sampling's hottest loop: with AVX2 a texel's four double lanes take
// one register, not two. Only these functions carry the target; what they call out of line is
// compiled for any x86-64.
[[gnu::target("avx2")]] void addRowSharesAvx2(TaskState& state, float top, float bottom, double quarter, size_t quarterPixels)
{
    addRowShares(state, top, bottom, quarter, quarterPixels);
}

void addRowSharesPlain(TaskState& state, float top, float bottom, double quarter, size_t quarterPixels)
{
    addRowShares(state, top, bottom, quarter, quarterPixels);
}

void writeTexel(const WideLanes& sum, int32_t row, int32_t column, int32_t n, Picture& out)
{
    uint8_t* to = out.rgb.data() + (static_cast<size_t>(row) * static_cast<size_t>(n) + static_cast<size_t>(column)) * 3;
    for (int c = 0; c < 3; ++c)
        to[c] = rounded(sum[3] != 0 ? static_cast<float>(sum[c] / sum[3]) : 0.0f);
}

void finishTexels(const TaskState& state, const PoleTables& tables, int32_t n, Picture& out)
{
    const PoleBand& band = *state.band;
    const size_t count = band.texels.size();
    for (int32_t turn = 0; turn < POLE_TURNS; ++turn) {
        const TexelMap& map = tables.maps[state.mirrored ? 1 : 0][static_cast<size_t>(turn)];
        for (size_t i = 0; i < count; ++i) {
            const QuarterTexel& texel = band.texels[i];
            writeTexel(state.edgeSums[i * POLE_TURNS + static_cast<size_t>(turn)], map.row + texel.row * map.rowPerRow + texel.column * map.rowPerColumn,
                       map.column + texel.row * map.columnPerRow + texel.column * map.columnPerColumn, n, out);
        }
    }
    if (band.holdsCap)
        writeTexel(state.edgeSums[POLE_TURNS * count], n / 2, n / 2, n, out);
}

// The band of the quarter's texel (row, column), by how far its centre lies from the pole: a
// texel's band falls, or stays, from one column to the next towards the pole.
int32_t bandOf(const PoleTables& tables, int32_t row, int32_t column)
{
    const int32_t n = tables.n;
    const double across = 2 * ((column + 0.5) / n - 0.5), down = 2 * ((row + 0.5) / n - 0.5);
    const double radius = std::sqrt(across * across + down * down);
    const auto inner = tables.limits.begin() + 1, outer = tables.limits.end() - 1;
    return static_cast<int32_t>(std::upper_bound(inner, outer, radius) - inner);
}

// The first column in [from, to) where wanted holds, or to: wanted holds from some column on.
template <typename Wanted>
int32_t firstColumnWhere(int32_t from, int32_t to, Wanted wanted)
{
    while (from < to) {
        const int32_t middle = from + (to - from) / 2;
        if (wanted(middle))
            to = middle;
        else
            from = middle + 1;
    }
    return from;
}

// A corner's column moved by whole turns into the turn round the quarter's middle.
float inTurn(const PoleTables& tables, float x)
{
    const int32_t w = tables.w;
    return static_cast<float>(std::fmod(std::fmod(static_cast<double>(x) - tables.reference, w) + w, w));
}

// The corner in the window: in the quarter's turn, counted from the window's start.
GridCorner inWindow(const PoleTables& tables, GridCorner point)
{
    if (!point.atPole)
        point.x = std::clamp(inTurn(tables, point.x) - static_cast<float>(tables.windowStart - tables.reference), 0.0f,
                             static_cast<float>(tables.quarterLength));
    return point;
}

// A run of columns [from, to); an empty one is {0, 0}.
struct ColumnRun {
    int32_t from = 0, to = 0;
};

// Builds the tables of band which of the quarter into band.
void buildPoleBand(PoleBand& band, const PoleTables& tables, int32_t which)
{
    const int32_t n = tables.n, w = tables.w, h = tables.h;
    const FaceFrame top = faceFrame(poleFace(false));
    const int32_t rows = (n + 1) / 2, columns = n / 2;

    // The band's texels in each quarter row, one run of it, and where each run's are listed.
    std::vector<ColumnRun> runs(static_cast<size_t>(rows));
    std::vector<uint32_t> listedFrom(static_cast<size_t>(rows));
    band.texels.clear();
    for (int32_t y = 0; y < rows; ++y) {
        ColumnRun& run = runs[static_cast<size_t>(y)];
        listedFrom[static_cast<size_t>(y)] = static_cast<uint32_t>(band.texels.size());
        // A row whose texel nearest the pole is beyond the band has none of it.
        if (columns == 0 || bandOf(tables, y, columns - 1) > which)
            continue;
        const int32_t from = firstColumnWhere(0, columns, [&](int32_t x) { return bandOf(tables, y, x) <= which; });
        const int32_t to = firstColumnWhere(from, columns, [&](int32_t x) { return bandOf(tables, y, x) < which; });
        if (from < to)
            run = {from, to};
        for (int32_t x = run.from; x < run.to; ++x)
            band.texels.push_back({y, x});
    }
    const auto runAt = [&](int32_t y) { return y < 0 || y >= rows ? ColumnRun{} : runs[static_cast<size_t>(y)]; };
    const auto indexOf = [&](int32_t y, int32_t x) {
        const ColumnRun run = runAt(y);
        return x >= run.from && x < run.to ? listedFrom[static_cast<size_t>(y)] + static_cast<uint32_t>(x - run.from) : NO_TEXEL;
    };

    // The corners of every texel beside one of the band's, by corner row: those of the runs of
    // the texel rows above and below the corner row, and what lies between them.
    std::vector<ColumnRun> cornerRuns(static_cast<size_t>(rows) + 1);
    std::vector<size_t> cornersFrom(static_cast<size_t>(rows) + 2);
    for (int32_t y = 0; y <= rows; ++y) {
        const ColumnRun above = runAt(y - 1), below = runAt(y);
        ColumnRun& run = cornerRuns[static_cast<size_t>(y)];
        if (above.to == 0 || below.to == 0)
            run = above.to == 0 ? below : above;
        else
            run = {std::min(above.from, below.from), std::max(above.to, below.to)};
        if (run.to > 0)
            ++run.to;
        cornersFrom[static_cast<size_t>(y) + 1] = cornersFrom[static_cast<size_t>(y)] + static_cast<size_t>(run.to - run.from);
    }
    Table<GridCorner> corners;
    corners.reserve(cornersFrom.back());
    for (int32_t y = 0; y <= rows; ++y)
        for (int32_t x = cornerRuns[static_cast<size_t>(y)].from; x < cornerRuns[static_cast<size_t>(y)].to; ++x)
            corners.push_back(inWindow(tables, gridCorner(top, n, y, x, w, h)));
    const auto corner = [&](int32_t y, int32_t x) -> const GridCorner& {
        return corners[cornersFrom[static_cast<size_t>(y)] + static_cast<size_t>(x - cornerRuns[static_cast<size_t>(y)].from)];
    };

    // Every edge of a band's texel, with the texels beside it that are in the band, in one order
    // for every band, so that a texel's edges add into its sums in the same order whichever band
    // holds it. Round a texel: along its top left to right, down its right side, back along its
    // bottom and up its left side.
    band.stretches.clear();
    band.stretches.reserve(band.texels.size() * 2 + static_cast<size_t>(rows + 1) * 4);
    for (int32_t y = 0; y <= rows; ++y) {
        const ColumnRun& run = cornerRuns[static_cast<size_t>(y)];
        for (int32_t x = run.from; x + 1 < run.to; ++x) {
            const uint32_t adds = indexOf(y, x), takes = indexOf(y - 1, x);
            if (adds != NO_TEXEL || takes != NO_TEXEL)
                addEdge(band, corner(y, x), corner(y, x + 1), adds, takes);
        }
    }
    for (int32_t y = 0; y < rows; ++y) {
        const ColumnRun& run = runs[static_cast<size_t>(y)];
        if (run.to > 0)
            for (int32_t x = run.from; x <= run.to; ++x)
                addEdge(band, corner(y, x), corner(y + 1, x), indexOf(y, x - 1), indexOf(y, x));
    }

    // The innermost band holds the cap.
    band.holdsCap = tables.hasCap && which == 0;
    const auto firstRowOf = [h](float y) { return std::clamp(static_cast<int32_t>(y), 0, h - 1); };
    const auto lastRowOf = [h](float y) { return std::clamp(static_cast<int32_t>(std::ceil(y)) - 1, 0, h - 1); };
    band.firstRow = h;
    band.lastRow = -1;
    for (const EdgeStretch& edge : band.stretches) {
        band.firstRow = std::min(band.firstRow, firstRowOf(edge.y0));
        band.lastRow = std::max(band.lastRow, lastRowOf(edge.y1));
    }
    if (band.holdsCap) {
        band.firstRow = 0;
        band.lastRow = std::max(band.lastRow, lastRowOf(tables.capTo));
    }
    orderBy(band, [&](const EdgeStretch& edge) { return firstRowOf(edge.y0); }, band.firstAt, band.byFirstRow);
    orderBy(band, [&](const EdgeStretch& edge) { return lastRowOf(edge.y1); }, band.lastAt, band.byLastRow);
}

}  // namespace

std::vector<double> poleBandLimits(int32_t count)
{
    std::vector<double> limits(static_cast<size_t>(count) + 1);
    for (int32_t band = 1; band < count; ++band) {
        const double wanted = 4.0 * band / count;
        double low = 0, high = std::sqrt(2.0);
        for (int step = 0; step < 60; ++step) {
            const double middle = (low + high) / 2;
            (areaWithin(middle) < wanted ? low : high) = middle;
        }
        limits[static_cast<size_t>(band)] = (low + high) / 2;
    }
    limits[static_cast<size_t>(count)] = std::sqrt(2.0);
    return limits;
}

double poleBandHeight(const std::vector<double>& limits, int32_t band)
{
    const double radius = (limits[static_cast<size_t>(band)] + limits[static_cast<size_t>(band + 1)]) / 2;
    return 1 / std::sqrt(1 + radius * radius);
}

void buildPoleTables(PoleTables& tables, int32_t n, int32_t w, int32_t h, int32_t bandCount, bool shareBands)
{
    tables.n = n;
    tables.w = w;
    tables.h = h;
    tables.limits = poleBandLimits(bandCount);
    const FaceFrame top = faceFrame(poleFace(false));
    const int32_t rows = (n + 1) / 2, columns = n / 2;

    // The corners moved by whole turns into the turn round the quarter's middle: the quarter spans
    // a quarter turn (with odd n, somewhat more). Its first and last columns lie on its outline,
    // where its sides through or towards the pole run along meridians; every corner inside lies
    // more than a pixel within them, as a quarter is at least a quarter turn of w / 4 pixels.
    const Vec3 middle = top.origin + (columns / (2.0 * n)) * top.sAxis + (1 - rows / (2.0 * n)) * top.tAxis;
    tables.reference = static_cast<int32_t>(std::floor(panoramaColumn(middle, w))) - w / 2;
    double first = INFINITY, end = -INFINITY;
    const auto onOutline = [&](int32_t y, int32_t x) {
        const GridCorner point = gridCorner(top, n, y, x, w, h);
        if (point.atPole)
            return;
        const float column = inTurn(tables, point.x);
        first = std::min(first, static_cast<double>(column));
        end = std::max(end, static_cast<double>(column));
    };
    for (int32_t x = 0; x <= columns; ++x) {
        onOutline(0, x);
        onOutline(rows, x);
    }
    for (int32_t y = 1; y < rows; ++y) {
        onOutline(y, 0);
        onOutline(y, columns);
    }
    if (first > end)
        first = end = 0;
    const auto start = static_cast<int32_t>(std::floor(first));
    tables.quarterLength = static_cast<int32_t>(std::ceil(end)) - start;
    tables.windowStart = tables.reference + start;
    tables.windowLength = std::max(w, tables.quarterLength + static_cast<int32_t>(std::ceil(0.75 * w))) + 1;

    // A face of odd size has a texel round its pole, where every column meets: its rows whole,
    // from the pole to its corners' row (all four lie equally far from the pole).
    tables.hasCap = n % 2 == 1;
    tables.capTo = tables.hasCap ? gridCorner(top, n, columns, columns, w, h).y : 0;

    for (const bool bottom : {false, true}) {
        const FaceFrame to = faceFrame(poleFace(bottom));
        for (int32_t turn = 0; turn < POLE_TURNS; ++turn)
            tables.maps[bottom ? 1 : 0][static_cast<size_t>(turn)] = texelMap(top, to, n, turn, bottom);
    }

    tables.bands.clear();
    if (shareBands) {
        tables.bands.resize(static_cast<size_t>(bandCount));
        for (int32_t band = 0; band < bandCount; ++band)
            buildPoleBand(tables.bands[static_cast<size_t>(band)], tables, band);
    }
}

void prepareEdgeTask(TaskState& state, const PoleTables& tables, const PixelRows& panorama, const SampleTask& task)
{
    const int32_t h = panorama.height;
    if (tables.bands.empty()) {
        buildPoleBand(state.ownBand, tables, task.poleBand);
        state.band = &state.ownBand;
    } else {
        state.band = &tables.bands[static_cast<size_t>(task.poleBand)];
    }
    const PoleBand& band = *state.band;
    state.mirrored = faceCentre(faceFrame(task.face)).y < 0;
    setWindow(state, tables.windowStart, tables.windowLength, panorama.width);
    zeroedInPlace(state.edgeSums, band.texels.size() * POLE_TURNS + 1);
    sizeRunningSums(state);
    state.activeEdges.clear();
    state.nextRow = state.mirrored ? h - 1 - band.lastRow : band.firstRow;
    state.bottom = state.mirrored ? h - 1 - band.firstRow : band.lastRow;
}

void advanceEdgeTask(TaskState& state, const PoleTables& tables, const PixelRows& panorama, int32_t n, int32_t rowsFinal, Picture& out)
{
    const PoleBand& band = *state.band;
    const int32_t h = panorama.height;
    const double quarter = panorama.width / 4.0;
    const size_t quarterPixels = panorama.width % 4 == 0 ? static_cast<size_t>(panorama.width / 4) : 0;
    const std::vector<uint32_t>& startAt = state.mirrored ? band.lastAt : band.firstAt;
    const std::vector<uint32_t>& order = state.mirrored ? band.byLastRow : band.byFirstRow;
    static const bool avx2 = __builtin_cpu_supports("avx2");
    for (; state.nextRow <= state.bottom && state.nextRow < rowsFinal; ++state.nextRow) {
        // The row as the top face's: the bottom face's rows are its own mirrored.
        const int32_t row = state.mirrored ? h - 1 - state.nextRow : state.nextRow;
        sumWindowRow(state, panorama, state.nextRow);
        const auto fromFirst = static_cast<size_t>(row - band.firstRow);
        for (uint32_t i = startAt[fromFirst]; i < startAt[fromFirst + 1]; ++i)
            state.activeEdges.push_back(band.stretches[order[i]]);
        const auto top = static_cast<float>(row);
        const auto bottom = static_cast<float>(row + 1);
        (avx2 ? addRowSharesAvx2 : addRowSharesPlain)(state, top, bottom, quarter, quarterPixels);
        if (band.holdsCap) {
            const float rows = std::min(tables.capTo, bottom) - top;
            if (rows > 0)
                state.edgeSums[band.texels.size() * POLE_TURNS] +=
                    static_cast<double>(rows) * __builtin_convertvector(state.running[static_cast<size_t>(panorama.width)], WideLanes);
        }
    }
    if (state.nextRow > state.bottom)
        finishTexels(state, tables, n, out);
}
